# The data carried inside the library. Each entry exports <prefix>Data,
# <prefix>End and <prefix>Size from libvelra_core.
velra_embed_data(velra_core_objects PREFIX settings_BasicSettings FILE "${CMAKE_CURRENT_SOURCE_DIR}/cpp/settings/default_settings.yml" SIZE_BITS 64)
