// The real terminal link: calls the functions of the talvolink library (linked at load
// time). Library strellix_terminal_talvolink.
//
// Thread safety: any thread may call it; the library allows concurrent calls.
#ifndef STRELLIX_TERMINAL_TALVOLINK_TERMINAL_LINK_H_
#define STRELLIX_TERMINAL_TALVOLINK_TERMINAL_LINK_H_

namespace strellix {

class TerminalLink;

// The one real link (the library is one per process). A program's composition hands it to
// the parts that call the terminal.
TerminalLink& TalvolinkLink();

}  // namespace strellix

#endif  // STRELLIX_TERMINAL_TALVOLINK_TERMINAL_LINK_H_
