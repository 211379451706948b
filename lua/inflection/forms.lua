-- InflectionForms: not written yet. The stand-in keeps the preload chain whole.
return { _placeholder = true }
