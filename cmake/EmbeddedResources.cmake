# The data carried inside the library. Each entry exports <prefix>Data,
# <prefix>End and <prefix>Size from libvelra_core.
