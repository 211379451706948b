// The probe library carries only embedded data; this file gives it a body.
extern "C" __attribute__((visibility("default"))) int velra_embed_probe_marker() { return 1; }
