/*
 * Builds tables that map upper-case words to integer codes, choosing the words by server kind and
 * dialect. AddSQLKeywords puts in a common set and then group after group, each guarded by the
 * kinds it belongs to, while AddBlockKeywords adds words that depend on neither. Both fill a list
 * the caller owns, and a word already present keeps its first code. Words shared by several groups
 * carry the same code in each, so the order of the two calls does not change the result.
 */
#include "tarnwick/block/keywords.h"

#include <initializer_list>
#include <utility>

namespace tarnwick::block {

namespace {

using Words = std::initializer_list<std::pair<const char*, int>>;

bool KindIn(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

void AddAll(TKeywordList& list, Words words) {
  for (const auto& [w, c] : words) list.AddKeyword(w, c);
}

}  // namespace

void TKeywordList::AddKeyword(std::string_view word, int code) {
  // The first code wins and a repeat is silently ignored, which is what lets the groups below
  // overlap: for kind 0, TO comes up three times and is stored once. Changing a shared word's code
  // means changing it in every group.
  if (words_.find(word) != words_.end()) return;
  words_.emplace(std::string(word), code);
  if (word.size() > maxLength_) maxLength_ = word.size();
}

// The word is looked up as given, so the caller has to upper-case it first. 0 means not a keyword
// and so cannot serve as a code.
int TKeywordList::Find(std::string_view upperWord) const {
  auto it = words_.find(upperWord);
  return it == words_.end() ? 0 : it->second;
}

std::vector<std::string> TKeywordList::Words() const {
  std::vector<std::string> r;
  r.reserve(words_.size());
  for (const auto& [w, c] : words_) r.push_back(w);
  return r;
}

// Kind 0 passes every test except the last, k == 13, so it gets nearly the union of all kinds.
// Kind 1 gets only the unconditional words, and kinds 2 and 4 add just the groups open to every
// kind above 1.
void AddSQLKeywords(TKeywordList& list, int serverKind, int dialect) {
  const int k = serverKind;
  // Synonyms share a code, as ASC and ASCENDING do with 262, so a lookup cannot tell which
  // spelling was used.
  AddAll(list, {{"ALL", 257}, {"ALTER", 258}, {"AND", 259}, {"ANY", 260}, {"AS", 261},
    {"ASCENDING", 262}, {"ASC", 262}, {"AVG", 263}, {"BEGIN", 264}, {"BETWEEN", 265},
    {"BLOB", 266}, {"BY", 267}, {"CAST", 268}, {"CHARACTER", 269}, {"COLLATE", 270},
    {"CONTAINING", 271}, {"COUNT", 272}, {"CREATE", 273}, {"CURRENT", 274}, {"CURSOR", 275},
    {"DATE", 276}, {"DECIMAL", 278}, {"DECLARE", 279}, {"DELETE", 280}, {"DESCENDING", 281},
    {"DESC", 281}, {"DISTINCT", 282}, {"DO", 283}, {"ELSE", 284}, {"END", 285},
    {"ESCAPE", 286}, {"EXCEPTION", 287}, {"EXECUTE", 288}, {"EXISTS", 289}, {"EXIT", 290},
    {"FOR", 291}, {"FROM", 292}, {"FULL", 293}, {"GDSCODE", 294}, {"GEN_ID", 295},
    {"GROUP", 296}, {"HAVING", 297}, {"IF", 298}, {"IN", 299}, {"INNER", 300}, {"INDEX", 301},
    {"INSERT", 302}, {"INTEGER", 303}, {"INTO", 304}, {"IS", 305}, {"JOIN", 306},
    {"CHAR", 307}, {"DOUBLE", 308}, {"FLOAT", 309}, {"LONG", 310}, {"NULL", 311},
    {"NUMERIC", 312}, {"UPPER", 313}, {"VALUE", 314}, {"LEFT", 315}, {"LIKE", 316},
    {"MAX", 317}, {"MERGE", 318}, {"MIN", 319}, {"NATIONAL", 320}, {"NATURAL", 321},
    {"NCHAR", 322}, {"NOT", 323}, {"OF", 324}, {"ON", 325}, {"OR", 326}, {"ORDER", 327},
    {"OUTER", 328}, {"PLAN", 329}, {"POST_EVENT", 330}, {"PRECISION", 331},
    {"PROCEDURE", 332}, {"REAL", 333}, {"RETURNING_VALUES", 334}, {"RETURNS", 335},
    {"RIGHT", 336}, {"SEGMENT", 337}, {"SELECT", 338}, {"SET", 339}, {"SINGULAR", 340},
    {"SIZE", 341}, {"SMALLINT", 342}, {"SOME", 343}, {"SORT", 344}, {"SQLCODE", 345},
    {"STARTING", 346}, {"SUB_TYPE", 347}, {"SUSPEND", 348}, {"SUM", 349}, {"THEN", 350},
    {"UNION", 351}, {"UPDATE", 352}, {"USER", 353}, {"VALUES", 354}, {"VARCHAR", 355},
    {"VARIABLE", 356}, {"VARYING", 357}, {"WHEN", 358}, {"WHERE", 359}, {"WHILE", 360},
    {"WITH", 361}, {"TRIGGER", 362}, {"ACTIVE", 363}, {"INACTIVE", 364}, {"BEFORE", 365},
    {"AFTER", 366}, {"POSITION", 367}});
  if (k == 0 || k > 1) {
    list.AddKeyword("TIMESTAMP", 381);
    // Under dialect 1 TIME is left out and Find gives 0 for it, while TIMESTAMP is still a
    // keyword.
    if (dialect > 1) list.AddKeyword("TIME", 382);
    AddAll(list, {{"EXTRACT", 383}, {"YEAR", 384}, {"MONTH", 385}, {"DAY", 386}, {"HOUR", 387},
      {"MINUTE", 388}, {"SECOND", 389}, {"WEEKDAY", 390}, {"YEARDAY", 391},
      {"CURRENT_DATE", 392}, {"CURRENT_TIME", 393}, {"CURRENT_TIMESTAMP", 394},
      {"CURRENT_USER", 399}, {"CURRENT_ROLE", 400}, {"BREAK", 401}, {"FIRST", 402},
      {"SKIP", 403}});
  }
  AddAll(list, {{"INT", 395}, {"VIEW", 396}, {"CHECK", 397}, {"OPTION", 398}});
  if (k == 0 || k > 1) list.AddKeyword("SUBSTRING", 404);
  if (KindIn(k, {0, 3, 7, 8, 10, 11}))
    AddAll(list, {{"ROWS", 405}, {"TO", 406}, {"PERCENT", 407}, {"TIES", 408}});
  if (KindIn(k, {0, 5, 6, 9, 12, 13}))
    AddAll(list, {{"BIGINT", 409}, {"ROWS_AFFECTED", 413}, {"ROW_COUNT", 435},
      {"CURRENT_TRANSACTION", 436}, {"CURRENT_CONNECTION", 437}});
  // Kind 6 is missing here although the groups before and after include it: it knows BIGINT and
  // LEAVE but not COALESCE or NULLS.
  if (KindIn(k, {0, 5, 9, 12, 13}))
    AddAll(list, {{"DEFAULT", 412}, {"NULLIF", 414}, {"COALESCE", 415}, {"NULLS", 416},
      {"LAST", 417}, {"LOCK", 428}});
  if (KindIn(k, {0, 5, 6, 9, 12, 13}))
    AddAll(list, {{"INSERTING", 429}, {"DELETING", 430}, {"UPDATING", 431},
      {"STATEMENT", 432}, {"LEAVE", 427}});
  if (KindIn(k, {0, 5, 6, 9, 10, 11, 12, 13})) list.AddKeyword("CASE", 418);
  // TO is repeated for kind 6, which the ROWS group above leaves out.
  if (KindIn(k, {0, 6}))
    AddAll(list, {{"TO", 406}, {"IIF", 419}, {"__MONEY", 433}, {"__NMONEY", 434},
      {"GENERATOR", 442}, {"STATISTICS", 443}, {"PAD", 446}});
  if (KindIn(k, {0, 6, 9, 12, 13}))
    AddAll(list, {{"TRIM", 445}, {"LEADING", 447}, {"TRAILING", 448}, {"BOTH", 449}});
  if (KindIn(k, {0, 7, 8, 10, 11}))
    AddAll(list, {{"BOOLEAN", 420}, {"TRUE", 421}, {"FALSE", 422}, {"UNKNOWN", 423},
      {"GLOBAL", 424}, {"TEMPORARY", 425}, {"PRESERVE", 426}});
  if (KindIn(k, {0, 8, 10, 11}))
    AddAll(list, {{"SAVEPOINT", 438}, {"RELEASE", 439}, {"ROLLBACK", 440}, {"WORK", 441}});
  if (KindIn(k, {0, 9, 12, 13}))
    AddAll(list, {{"OPEN", 464}, {"FETCH", 465}, {"CLOSE", 453}, {"ROWS", 405}, {"TO", 406},
      {"RETURNING", 469}, {"CROSS", 473}});
  if (KindIn(k, {0, 12, 13}))
    AddAll(list, {{"ROLLBACK", 440}, {"COMMIT", 460}, {"TYPE", 474}, {"MATCHING", 476},
      {"USING", 478}, {"CONNECT", 479}, {"DISCONNECT", 480}, {"TRANSACTION", 481},
      {"START", 482}});
  if (KindIn(k, {0, 6, 12, 13})) AddAll(list, {{"DATEDIFF", 486}, {"DATEADD", 487}});
  list.AddKeyword("STARTS", 492);
  // The one group kind 0 does not get. PASSWORD still reaches other kinds through
  // AddBlockKeywords, with the same 454.
  if (k == 13)
    AddAll(list, {{"PASSWORD", 454}, {"SIMILAR", 490}, {"COLUMN", 491}, {"EXTERNAL", 494},
      {"PRIVILEGES", 495}});
}

// These words hold for every server kind. CASE, for example, is missing from kind 1's SQL words
// and gets its 418 here.
void AddBlockKeywords(TKeywordList& list) {
  AddAll(list, {{"CONNECTION", 450}, {"USE", 451}, {"UVABLOCK", 452}, {"CLOSE", 453},
    {"PASSWORD", 454}, {"NAMES", 455}, {"DBNAME", 456}, {"CLIENTLIB", 457}, {"DATABASE", 458},
    {"PAGE_SIZE", 459}, {"COMMIT", 460}, {"SQL_DIALECT", 461}, {"DROP", 462},
    {"VARIANT", 463}, {"CASE", 418}, {"TRY", 466}, {"FINALLY", 467}, {"EXPORT", 468},
    {"TO", 406}, {"OPEN", 464}, {"FETCH", 465}, {"CLOSE", 453}, {"EXCEPT", 471},
    {"RAISE", 472}, {"RETURNING", 469}, {"FOREACH", 483}, {"KEY", 484}, {"SKIP", 403},
    {"NULLS", 416}});
}

// The list is local, so the words are returned as copies. Block words such as TRY and FOREACH are
// not among them.
std::vector<std::string> SQLKeywords(int serverKind, int dialect) {
  TKeywordList list;
  AddSQLKeywords(list, serverKind, dialect);
  return list.Words();
}

}  // namespace tarnwick::block
