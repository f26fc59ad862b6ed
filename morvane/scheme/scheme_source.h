// SchemeSource: a loaded scheme kept for building its actions again, for files whose
// encoding holds texts in another form than the scheme (see scheme_encoding.h).
//
// Used by one thread at a time.
#ifndef MORVANE_SCHEME_SCHEME_SOURCE_H_
#define MORVANE_SCHEME_SCHEME_SOURCE_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "morvane/actions/action_executor.h"
#include "morvane/platform/text_encoding.h"
#include "morvane/scheme/scheme_encoding.h"

namespace morvane {

class SchemeSource {
public:
    SchemeSource(SchemeText text, bool sectionNamesAreRegex)
        : text_(std::move(text)), sectionNamesAreRegex_(sectionNamesAreRegex) {}

    // The encoding of the scheme: the form its actions hold texts in as loaded.
    const TextEncoding& Encoding() const { return text_.encoding; }
    // Whether actions built for `encoding` differ from those loaded: the scheme holds
    // non-ASCII text and `encoding` holds texts in another form.
    bool NeedsActionsFor(const TextEncoding& encoding) const;

    // The actions of the scheme's file entry `entry` with every text in the form of
    // `encoding`, built once for each such form. The scheme is read again without repeating
    // its warnings (it was read whole once); an action whose text `encoding` cannot hold only
    // warns when it runs. Raises what loading raises, which a scheme that loaded never does.
    ActionExecutorContainer ActionsFor(std::size_t entry, const TextEncoding& encoding);

private:
    SchemeText text_;
    bool sectionNamesAreRegex_;
    std::vector<std::pair<TextEncoding, std::vector<ActionExecutorContainer>>> built_;
};

}  // namespace morvane

#endif  // MORVANE_SCHEME_SCHEME_SOURCE_H_
