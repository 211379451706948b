// TextNormalize and InflectionForms in the shared Lua state.
#include <gtest/gtest.h>

#include "support/lua_eval.h"
#include "support/settings_env.h"

namespace {

using velra_test::expectCases;

// A nil answer means the text needed no change: 'が' is already composed, 'あ' has no voiced form to
// combine with, and 'abc' is narrow already. With false, collapseEmphatic only shortens runs: two
// long marks become one, while four え become two. With true it removes the emphasis marks
// altogether, and that includes an ordinary small っ, so 'やったぁぁ' turns into 'やた'. The number 12
// gives nil and raises no error.
TEST(TextNormalize, ComposeNarrowCollapse) {
  velra_test::SettingsEnv env;
  expectCases({
      {"require('TextNormalize').composeVoicedMarks('か\\u{3099}')", "\"が\"", ""},
      {"require('TextNormalize').composeVoicedMarks('ハ\\u{309A}')", "\"パ\"", ""},
      {"require('TextNormalize').composeVoicedMarks('ち\\u{309B}と\\u{3099}')", "\"ぢど\"", ""},
      {"require('TextNormalize').composeVoicedMarks('う\\u{3099}')", "\"ゔ\"", ""},
      {"require('TextNormalize').composeVoicedMarks('あ\\u{3099}')", "nil", ""},
      {"require('TextNormalize').composeVoicedMarks('が')", "nil", ""},
      {"require('TextNormalize').composeVoicedMarks('')", "nil", ""},
      {"require('TextNormalize').narrowAlphanumerics('ＡＢＣ１')", "\"ABC1\"", ""},
      {"require('TextNormalize').narrowAlphanumerics('a\\u{3000}b')", "\"a b\"", ""},
      {"require('TextNormalize').narrowAlphanumerics('abc')", "nil", ""},
      {"require('TextNormalize').collapseEmphatic('すごーーい', false)", "\"すごーい\"", ""},
      {"require('TextNormalize').collapseEmphatic('すごーーい', true)", "\"すごい\"", ""},
      {"require('TextNormalize').collapseEmphatic('ええええ', false)", "\"ええ\"", ""},
      {"require('TextNormalize').collapseEmphatic('あ', false)", "nil", ""},
      {"require('TextNormalize').collapseEmphatic('やったぁぁ', true)", "\"やた\"", ""},
      {"require('TextNormalize').collapseEmphatic('やったぁぁ', false)", "nil", ""},
      {"require('TextNormalize').collapseEmphatic(12, false)", "nil", ""},
  });
}

// Each step works on the text left by the step before, and a step that changes nothing adds no
// record. For 'た' plus a combining mark and 'めーー' the chain is だめーー, だめー, だめ, so the last two keep
// the composed だ. 'ＴＡＢＥＲＵ' has nothing to trim and yields one record. Unchanged, empty and
// non-string input all give an empty table, never nil.
TEST(TextNormalize, VariantsInOrder) {
  velra_test::SettingsEnv env;
  expectCases({
      {"require('TextNormalize').variants('すっっごーーい')",
       "{{text=\"すっごーい\",why=\"after trimming repeated characters\"},"
       "{text=\"すごい\",why=\"after removing stretched emphasis\"}}",
       ""},
      {"require('TextNormalize').variants('ＴＡＢＥＲＵ')",
       "{{text=\"TABERU\",why=\"after normalising the spelling\"}}", ""},
      {"require('TextNormalize').variants('た\\u{3099}めーー')",
       "{{text=\"だめーー\",why=\"after normalising the spelling\"},"
       "{text=\"だめー\",why=\"after trimming repeated characters\"},"
       "{text=\"だめ\",why=\"after removing stretched emphasis\"}}",
       ""},
      {"require('TextNormalize').variants('猫')", "{}", ""},
      {"require('TextNormalize').variants('')", "{}", ""},
      {"require('TextNormalize').variants(5)", "{}", ""},
  });
}

// The module is keyed by name, so the forms are counted with pairs; the length operator would not
// see them. One record is compared whole and the others by a single field. The two nil cases pin
// names that must stay absent, which the count of 44 alone would not show.
TEST(InflectionForms, EveryFormHasItsRecord) {
  velra_test::SettingsEnv env;
  expectCases({
      {"(function() local n = 0; for _ in pairs(require('InflectionForms')) do n = n + 1 end; return n end)()",
       "44", ""},
      {"require('InflectionForms').presentSimpleForm",
       "{formality=\"plain\",label=\"dictionary form\",polarity=\"positive\",tense=\"present\"}", ""},
      {"require('InflectionForms').pastNegativePoliteForm.label", "\"polite past negative\"", ""},
      {"require('InflectionForms').gerundNegativeForm.label", "\"negative te-form (～なくて)\"", ""},
      {"require('InflectionForms').pastContinuousCasualForm.tense", "\"past\"", ""},
      {"require('InflectionForms').presentContinuousNegativePoliteForm.formality", "\"polite\"", ""},
      {"require('InflectionForms').pastForm.label", "\"plain past\"", ""},
      {"require('InflectionForms').adverbialForm", "nil", ""},
      {"require('InflectionForms').presentSimpleNegativeForm2", "nil", ""},
  });
}

}  // namespace
