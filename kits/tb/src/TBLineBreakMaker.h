#pragma once
#include <unicode/brkiter.h>
#include <unicode/locid.h>

namespace tb {

// How the line breaking makes ICU's line breaker for a locale: ICU's own
// maker, or one a test puts in its place to fail as memory running out makes
// ICU fail (null, U_MEMORY_ALLOCATION_ERROR). Null puts ICU's back.
using TBLineBreakerMaker = icu::BreakIterator* (*)(const icu::Locale& locale, UErrorCode& status);
void tb_set_line_breaker_maker(TBLineBreakerMaker maker);

}  // namespace tb
