/*
 * Supplies JMdict text for tests: a DTD header, three written-out entries and a generator of
 * uniform ones. jmdictDocument puts the header and the root element around whatever entries it
 * gets. The references in those entries resolve against the header's declarations, so an entry
 * that uses a further entity needs a declaration there as well.
 */
#include "support/jmdict_fixture.h"

namespace velra_test {

namespace {

const char* const kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE JMdict [\n"
    "<!ELEMENT JMdict (entry*)>\n"
    "<!ENTITY adj-na \"adjectival nouns or quasi-adjectives (keiyodoshi)\">\n"
    "<!ENTITY n \"noun (common) (futsuumeishi)\">\n"
    "<!ENTITY uk \"word usually written using kana alone\">\n"
    "<!ENTITY vt \"transitive verb\">\n"
    "<!ENTITY ling \"linguistics\">\n"
    "<!ENTITY ksb \"Kansai-ben\">\n"
    "<!ENTITY ateji \"ateji (phonetic) reading\">\n"
    "]>\n";

}  // namespace

// The second sense also puts plain text around a reference in misc, escapes an ampersand and ends
// with an empty gloss.
const char* const kJmdictEntries =
    "<entry><ent_seq>1595910</ent_seq>"
    "<k_ele><keb>明白</keb><ke_inf>&ateji;</ke_inf><ke_pri>news1</ke_pri><ke_pri>ichi1</ke_pri></k_ele>"
    "<r_ele><reb>めいはく</reb><re_nokanji/><re_pri>news1</re_pri></r_ele>"
    "<sense><pos>&adj-na;</pos><pos>&n;</pos><xref>明らか</xref><field>&ling;</field><misc>&uk;</misc>"
    "<lsource xml:lang=\"ger\" ls_type=\"part\">klar</lsource><lsource ls_wasei=\"y\">clear</lsource>"
    "<gloss>obvious</gloss><gloss xml:lang=\"ger\" g_gend=\"m\">deutlich</gloss></sense>"
    "<sense><dial>&ksb;</dial><misc>x &uk; y</misc><gloss g_type=\"expl\">clearly &amp; plainly</gloss><gloss/></sense>"
    "</entry>\n"
    "<entry><k_ele><keb>無番</keb></k_ele><r_ele><reb>むばん</reb></r_ele>"
    "<sense><pos>&n;</pos><misc>&uk;</misc><gloss>no number</gloss></sense></entry>\n"
    "<entry><ent_seq>2000001</ent_seq><r_ele><reb>かな</reb></r_ele>"
    "<sense><pos>&n;&vt;</pos><gloss>kana</gloss></sense></entry>\n";

std::string jmdictDocument(const std::string& entries) { return std::string(kHeader) + "<JMdict>\n" + entries + "</JMdict>\n"; }

// With n = 2 the ids are 3000001 and 3000002, and zero or less gives an empty string. The ids lie
// above those of kJmdictEntries, so both sets fit in one document.
std::string generatedJmdictEntries(int n) {
  std::string entries;
  for (int i = 1; i <= n; ++i) {
    const std::string id = std::to_string(3000000 + i);
    entries += "<entry><ent_seq>" + id + "</ent_seq><k_ele><keb>字" + id + "</keb></k_ele><r_ele><reb>じ" + id +
               "</reb></r_ele><sense><pos>&n;</pos><misc>&uk;</misc><gloss>word " + id + "</gloss></sense></entry>\n";
  }
  return entries;
}

}  // namespace velra_test
