// strellix_drive: starts Strellix.exe and works its main dialog from outside, as an operator
// would, through window messages only.
//
//   strellix_drive PROGRAM
//       The whole session of a new user, then checks of the files the program wrote. PROGRAM's
//       folder must hold settings.ini (read for the title and the initial values), the
//       terminal library, and a terminal folder as its TALVO names; the files are written
//       there. Steps go to stdout, every failed check to stderr.
//   strellix_drive --hold-for-screenshot SECONDS PROGRAM
//       Starts a run in max mode, waits until the dialog shows live figures, prints
//       "READY left top right bottom" (the dialog's rectangle on the screen), holds for
//       SECONDS and closes the program.
//   strellix_drive --time-close idle|running|stopped|max PROGRAM
//       Brings the dialog to the state named (no run yet; a run going; a run stopped; a run
//       in max mode), closes it with Escape and Yes, and prints "CLOSE <state> window <ms>
//       exit <ms>": the time from Yes until the dialog has gone and until the process ended.
//
// Exit codes: 0 everything passed (or the screenshot hold ended cleanly); 1 checks failed;
// 2 bad command line; 3 the session broke off (the program did not start or open its dialog,
// stopped answering or ended on its own; the reason is on stderr).
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "strellix/app/win32/wide_text.h"
#include "strellix/app/win32/window_driver.h"
#include "strellix/ui/dialog_model.h"

namespace {

namespace id = strellix::control_id;
using strellix::drive::ProgramWindow;
using strellix::drive::SessionBroken;
using strellix::drive::WaitFor;
using strellix::win32::Utf8FromWide;

// What the operator types, and what the program must save at close.
constexpr int kTypedRate = 120;
// RunSession types this value less 5 and lets one up arrow do the rest: 72 becomes 77, and for the
// rate 115 becomes 120. A new value must be at least 10, because below 5 the arrow steps by 1, and
// must stay inside the dialog's bounds.
constexpr int kTypedThreshold = 77;

// Brushes of the orders-queue field while max mode searches and while it holds.
constexpr COLORREF kSearchingColour = RGB(181, 230, 29);
// Used to check that this colour is gone once max mode is off; the session does not wait for it to
// appear, since reaching the hold is not part of the run.
constexpr COLORREF kHoldingColour = RGB(255, 174, 201);

// Code page 1251 texts.
// "Вы уверены, что хотите закрыть программу?"
constexpr char kCloseQuestion[] =
    "\xC2\xFB \xF3\xE2\xE5\xF0\xE5\xED\xFB, \xF7\xF2\xEE \xF5\xEE\xF2\xE8\xF2\xE5 \xE7\xE0\xEA"
    "\xF0\xFB\xF2\xFC \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xF3?";

// A regular expression without a capture group, so the patterns built on it can number their
// groups from their own parentheses. It tests the shape alone, not whether the month or the hour
// exists.
constexpr char kTimestamp[] = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";
// The first part may grow past two digits: 100:05.250 matches, 5:05.250 does not. Like kTimestamp
// it has no capture group.
constexpr char kDuration[] = R"(\d{2,}:\d{2}\.\d{3})";

using strellix::win32::WideFromCp1251;

// Plain digits without grouping, so 30000 gives "30000", the form in which the texts of the edits
// are compared.
std::wstring WideNumber(long long n) { return std::to_wstring(n); }

// A text shorter than the prefix does not match, because compare stops at the end of the text. An
// empty prefix matches every text, which the blank last row of the stat.log table relies on.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A file as text: its bytes with CR LF read as LF. Empty when it does not exist.
std::string ReadText(const std::wstring& path) {
    // Binary, so that the runtime leaves the line ends alone and the loop below decides about
    // them. When the file can't be opened nothing is copied and the result is empty.
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR stays in
        // the text and would show up in the checks.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// A line end at the very end adds no empty last line, but empty lines before it are kept:
// "\na\n\nb\n" gives "", "a", "", "b". CheckJournal needs the empty first one and CheckStatLog the
// blank line that closes a report.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The value of `key` in [GENERAL] of an INI text (names case-insensitive, first one wins).
std::optional<std::string> GeneralValue(const std::string& ini, const std::string& key) {
    // Works byte by byte. The cast to unsigned char is needed because bytes of code page 1251
    // above 0x7F may be negative as char, and tolower is undefined for those.
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Strips blanks and tabs at both ends; a text of nothing else becomes empty.
    auto trim = [](std::string s) {
        const size_t b = s.find_first_not_of(" \t");
        const size_t e = s.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    // Stays false until the section's header is met, so keys that stand before any header are
    // passed over.
    bool inGeneral = false;
    for (const std::string& raw : Lines(ini)) {
        const std::string line = trim(raw);
        if (!line.empty() && line[0] == '[') {
            // The whole trimmed line must be the header. Another section turns the flag off, and a
            // second [GENERAL] further down turns it on again.
            inGeneral = lower(line) == "[general]";
        } else if (inGeneral) {
            // The first '=' separates name and value, so a value may hold further ones: "a = b=c"
            // gives "b=c". A key with nothing after the '=' returns an empty string, which callers
            // can tell from a missing key.
            const size_t eq = line.find('=');
            if (eq != std::string::npos && lower(trim(line.substr(0, eq))) == lower(key)) {
                return trim(line.substr(eq + 1));
            }
        }
    }
    return std::nullopt;
}

// The fallback stands for a missing key only. A value that is present but does not begin with a
// number goes through atoi and gives 0, not the fallback.
int GeneralInt(const std::string& ini, const std::string& key, int fallback) {
    const auto value = GeneralValue(ini, key);
    return value ? atoi(value->c_str()) : fallback;
}

// Steps on stdout, failed checks on stderr with the step they belong to.
class Report {
public:
    // Remembers the name for the failures that follow. The flush puts the step out before any
    // failure of it, even when stdout goes to a pipe or a file and is buffered.
    void Step(const std::string& name) {
        step_ = name;
        printf("-- %s\n", name.c_str());
        fflush(stdout);
    }
    // A failure is counted and the session goes on, so one run can show several. The result is
    // passed back for callers that can't continue without the condition; those return early, skip
    // an item or throw SessionBroken.
    bool Expect(bool ok, const std::string& what) {
        if (!ok) {
            fprintf(stderr, "FAILED [%s]: %s\n", step_.c_str(), what.c_str());
            fflush(stderr);
            ++failures_;
        }
        return ok;
    }
    int failures() const { return failures_; }

private:
    std::string step_;
    int failures_ = 0;
};

// The dialog as the session sees it: the checks that read controls, and the journal entries
// (texts after the time stamp, or their beginnings) that its actions must produce, in order.
class Session {
public:
    // Keeps references, so the window and the report must outlive the session; CheckMode declares
    // both before it.
    Session(ProgramWindow& window, Report& report) : w_(window), r_(report) {}

    // Reads the control once, without waiting. It suits values that must be there already; for
    // values that arrive with the running program use WaitText or WaitNumberAbove.
    void ExpectText(int control, const std::wstring& expected, const std::string& what) {
        const std::wstring actual = w_.Text(control);
        r_.Expect(actual == expected, what + ": control " + std::to_string(control) + " shows '" +
                                          Utf8FromWide(actual) + "', expected '" +
                                          Utf8FromWide(expected) + "'");
    }
    bool WaitText(int control, const std::wstring& expected, const std::string& what,
                  int timeoutMs = 5000) {
        // Kept outside the poll so that a failure reports the text last compared, not one read
        // later, which could by then be the expected one.
        std::wstring last;
        const bool ok = WaitFor(
            [&] {
                last = w_.Text(control);
                return last == expected;
            },
            timeoutMs);
        return r_.Expect(ok, what + ": control " + std::to_string(control) + " shows '" +
                                 Utf8FromWide(last) + "', expected '" + Utf8FromWide(expected) +
                                 "' within " + std::to_string(timeoutMs) + " ms");
    }
    // Waits until control shows a number above `above`.
    bool WaitNumberAbove(int control, long long above, const std::string& what,
                         int timeoutMs = 10000) {
        // The bound is strict: above 0 needs at least 1, and above 120 needs at least 121.
        std::wstring last;
        const bool ok = WaitFor(
            [&] {
                last = w_.Text(control);
                return w_.Number(control) > above;
            },
            timeoutMs);
        return r_.Expect(ok, what + ": control " + std::to_string(control) + " shows '" +
                                 Utf8FromWide(last) + "', expected a number above " +
                                 std::to_string(above) + " within " + std::to_string(timeoutMs) +
                                 " ms");
    }
    void ExpectEnabled(int control, bool enabled, const std::string& what) {
        // The message is read only when the check failed, and then the state must be the opposite
        // of the expected one, so it is worded from `enabled` without asking the window again.
        r_.Expect(w_.Enabled(control) == enabled, what + ": control " + std::to_string(control) +
                                                      " is " + (enabled ? "disabled" : "enabled") +
                                                      ", expected " +
                                                      (enabled ? "enabled" : "disabled"));
    }
    void ExpectChecked(int control, bool checked, const std::string& what) {
        r_.Expect(w_.Checked(control) == checked, what + ": control " + std::to_string(control) +
                                                      " is " + (checked ? "unchecked" : "checked") +
                                                      ", expected " +
                                                      (checked ? "checked" : "unchecked"));
    }
    // One wait serves both directions. With `equal` true it ends when the control shows the
    // colour; with false it ends as soon as it shows another one, since (last == colour) is then
    // false and equals `equal`.
    bool WaitColour(int control, COLORREF colour, bool equal, const std::string& what) {
        COLORREF last = 0;
        const bool ok = WaitFor(
            [&] {
                last = w_.ScreenColour(control);
                return (last == colour) == equal;
            },
            5000);
        char text[160];
        // snprintf cuts a longer text to fit the buffer, so a long `what` costs the end of the
        // message and nothing else.
        snprintf(text, sizeof text, "%s: control %d is drawn in RGB(%d, %d, %d)%s RGB(%d, %d, %d)",
                 what.c_str(), control, GetRValue(last), GetGValue(last), GetBValue(last),
                 equal ? ", expected" : ", must not be", GetRValue(colour), GetGValue(colour),
                 GetBValue(colour));
        return r_.Expect(ok, text);
    }

    // Types `text` into an edit, as the operator's keystrokes leave it.
    void Type(int control, const std::wstring& text, const std::string& entryName) {
        // The change is expected in the journal at once, for the value as typed, even when it is
        // out of range and the program replaces it later.
        w_.SetText(control, text);
        Journal(entryName + " is changed to " + Utf8FromWide(text) + ".");
    }
    // Types a value out of range: the edit shows it for half a second, then the bound.
    void TypeOutOfRange(int control, const std::wstring& typed, const std::wstring& bound,
                        const std::string& entryName) {
        // Taken before the typing, so the measured time is never shorter than the time the program
        // has had. That makes both tests below err on the side of the program.
        const auto typedAt = GetTickCount64();
        Type(control, typed, entryName);
        const std::wstring early = w_.Text(control);
        // The early text is judged only if reading it was quick. On a slow machine the half second
        // may already be over, and seeing the bound would then be correct.
        if (GetTickCount64() - typedAt < 400) {
            r_.Expect(early == typed, "typed '" + Utf8FromWide(typed) + "' became '" +
                                          Utf8FromWide(early) +
                                          "' before half a second had passed");
        }
        if (WaitText(control, bound, "typed '" + Utf8FromWide(typed) + "' is clamped", 3000)) {
            // Expects 400 ms instead of 500 to leave room for the coarse tick of GetTickCount64,
            // which advances in steps of some 10 to 16 ms. The upper limit is the 3 s of the wait
            // above.
            const auto after = GetTickCount64() - typedAt;
            r_.Expect(after >= 400, "typed '" + Utf8FromWide(typed) + "' was clamped after " +
                                        std::to_string(after) + " ms, expected about 500 ms");
        }
        // The second of two entries: typing 40000 as the rate must log "changed to 40000." and,
        // after the clamp, "changed to 30000."
        Journal(entryName + " is changed to " + Utf8FromWide(bound) + ".");
    }
    void Spin(int spin, int edit, bool up, const std::wstring& expected,
              const std::string& entryName) {
        // Read before the press, for the message only; the caller states the expected result
        // outright, so the step rule is not computed a second time here.
        const std::wstring before = w_.Text(edit);
        w_.PressSpinArrow(spin, up);
        WaitText(edit, expected,
                 std::string(up ? "up" : "down") + " arrow at " + Utf8FromWide(before), 3000);
        Journal(entryName + " is changed to " + Utf8FromWide(expected) + ".");
    }
    void ClickBox(int control, const std::string& entryName) {
        // The state before the click decides both the expected state and the wording: a box that
        // was on must be off afterwards and is logged as "OFF." The check does not wait, so the
        // box must have changed by the time Click returns.
        const bool was = w_.Checked(control);
        w_.Click(control);
        ExpectChecked(control, !was, "after a click");
        Journal(entryName + " is " + (was ? "OFF." : "ON."));
    }

    // The close question: checks it and answers; with Yes the program must end.
    void AskToClose(bool yes) {
        w_.PressKey(id::kTransPerSecond, VK_ESCAPE);
        HWND box = w_.WaitForMessageBox(5000);
        // Without the box there is nothing to answer and the later steps would work on a window in
        // an unknown state, so this failure ends the session instead of being counted alone.
        if (!r_.Expect(box != nullptr, "Escape showed no close question")) {
            throw SessionBroken("no close question after Escape");
        }
        const std::wstring text = w_.BoxText(box);
        r_.Expect(text == WideFromCp1251(kCloseQuestion),
                  "close question text '" + Utf8FromWide(text) + "'");
        const std::wstring caption = w_.Text(box);
        r_.Expect(caption == w_.name(), "close question caption '" + Utf8FromWide(caption) +
                                            "', expected the program's name '" +
                                            Utf8FromWide(w_.name()) + "'");
        // Looks the buttons up by their standard identifiers, so the check does not depend on the
        // language of their captions.
        r_.Expect(GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr,
                  "the close question has no Yes and No buttons");
        w_.Answer(box, yes ? IDYES : IDNO);
        // After Yes the method returns at once; waiting for the end of the process is left to the
        // caller, which knows how long it may take. After No the box must go first, because only
        // then does a dialog that still exists prove that the program stayed open.
        if (!yes) {
            r_.Expect(WaitFor([&] { return !IsWindow(box); }, 5000),
                      "the close question stayed after No");
            r_.Expect(IsWindow(w_.dialog()) && w_.Running(), "the program closed after No");
        }
    }

    // Records an expectation and reads nothing. CheckJournal compares the list with strellix.log
    // after the program has ended, so calls must come in the order in which the program logs the
    // actions.
    void Journal(const std::string& entry) { journal_.push_back(entry); }
    const std::vector<std::string>& journal() const { return journal_; }

private:
    ProgramWindow& w_;
    Report& r_;
    std::vector<std::string> journal_;
};

// The option boxes, their settings keys and the values a missing key means.
struct OptionBox {
    int control;
    const char* key;
    bool fallback;
};
// Drives the check of the boxes when the dialog opens and supplies Example::Flag with its
// defaults. A box added here is covered by both, but CheckSettings names its keys itself and has
// to be extended separately.
constexpr OptionBox kOptionBoxes[] = {
    {id::kCalcOrdersStat, "calc-orders-stat", true},
    {id::kSendNewOrder, "send-new-order", true},
    {id::kKillOrders, "kill-orders", true},
    {id::kWriteLog, "write-log", false},
    {id::kWriteOrdersToLog, "write-orders-to-log", false},
    {id::kWriteTransactionsToLog, "write-transactions-to-log", false},
    {id::kWriteToErrorLog, "write-to-error-log", false},
};

// What the program started from, read before the session. The whole settings text is kept because
// the program rewrites the file at close and CheckSettings must compare the new content with the
// old.
struct Example {
    std::wstring title;
    int rate = 50;
    int threshold = 100;
    std::string settings;  // the file as it was before the program ran
    // Any number but 0 counts as on. A missing key takes the value from kOptionBoxes: without
    // "kill-orders" the flag is true, without "write-log" it is false.
    bool Flag(const char* key) const {
        bool fallback = false;
        for (const OptionBox& box : kOptionBoxes) {
            if (std::string(box.key) == key) fallback = box.fallback;
        }
        return GeneralInt(settings, key, fallback ? 1 : 0) != 0;
    }
};

// Gives the bound that is crossed: with 1 and 30000, 0 becomes 1 and 40000 becomes 30000, as the
// dialog is expected to show it.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// ----- The session -----

void RunSession(ProgramWindow& w, Report& r, Session& s, const Example& example) {
    r.Step("the dialog opens with the settings");
    w.WaitForDialog(60000);
    r.Expect(w.Text(w.dialog()) == example.title, "title '" + Utf8FromWide(w.Text(w.dialog())) +
                                                      "', expected '" +
                                                      Utf8FromWide(example.title) + "'");
    // The settings may hold a value out of range; the dialog must then open with the bound, so
    // rate 50000 is expected as 30000.
    s.ExpectText(id::kTransPerSecond, WideNumber(Clamp(example.rate, 1, 30000)), "rate");
    s.ExpectText(id::kTransThreshold, WideNumber(Clamp(example.threshold, 1, 100000)), "threshold");
    s.ExpectText(id::kMaxRate, L"0", "maximum rate");
    s.ExpectText(id::kMaxRateCycle, L"0", "maximum rate of the cycle");
    s.ExpectText(id::kSentCount, L"", "sent before a run");
    s.ExpectEnabled(id::kStart, true, "idle");
    // Stop is expected to be enabled before the first run but disabled after a run was stopped, so
    // the two states without a run can't share one set of checks.
    s.ExpectEnabled(id::kStop, true, "idle");
    s.ExpectEnabled(id::kMax, false, "idle");
    s.ExpectEnabled(id::kPause, false, "idle");
    for (const OptionBox& box : kOptionBoxes) {
        s.ExpectChecked(box.control, example.Flag(box.key), box.key);
    }

    r.Step("Enter is ignored, Escape asks, No keeps the window");
    w.PressKey(id::kTransPerSecond, VK_RETURN);
    // The keys are handled in the order they were posted: had Enter closed the window or
    // asked something, the close question of Escape could not follow it on the same window.
    s.AskToClose(false);
    s.ExpectText(id::kTransPerSecond, WideNumber(Clamp(example.rate, 1, 30000)),
                 "rate after Enter");

    r.Step("typed values are clamped half a second later");
    // The names under which the journal logs the two edits. They become part of the expected
    // entries and are compared letter by letter.
    const std::string rateEntry = "TRANS NUMBER PER SECOND";
    const std::string thresholdEntry = "ORDERS NUMBER";
    s.TypeOutOfRange(id::kTransPerSecond, L"0", L"1", rateEntry);
    s.TypeOutOfRange(id::kTransPerSecond, L"40000", L"30000", rateEntry);
    s.TypeOutOfRange(id::kTransThreshold, L"0", L"1", thresholdEntry);
    s.TypeOutOfRange(id::kTransThreshold, L"200000", L"100000", thresholdEntry);

    r.Step("spin arrows step by 5, and by 1 below 5");
    // Walks over the border of the step rule: 3, 4, 5, 10, then back to 5 and 4. From 5 the up
    // arrow adds 5 while the down arrow takes off 1, so both directions have to be tried there.
    s.Type(id::kTransPerSecond, L"3", rateEntry);
    s.Spin(id::kRateSpin, id::kTransPerSecond, true, L"4", rateEntry);
    s.Spin(id::kRateSpin, id::kTransPerSecond, true, L"5", rateEntry);
    s.Spin(id::kRateSpin, id::kTransPerSecond, true, L"10", rateEntry);
    s.Spin(id::kRateSpin, id::kTransPerSecond, false, L"5", rateEntry);
    s.Spin(id::kRateSpin, id::kTransPerSecond, false, L"4", rateEntry);
    // The same rule on the other edit: 100 goes down to 95. Both the typed value and the arrow's
    // result are expected in the journal.
    s.Type(id::kTransThreshold, L"100", thresholdEntry);
    s.Spin(id::kThresholdSpin, id::kTransThreshold, false, L"95", thresholdEntry);
    // The last values come from an arrow, which takes them at once (a typed value only
    // after half a second, with nothing on the screen to show it).
    s.Type(id::kTransPerSecond, WideNumber(kTypedRate - 5), rateEntry);
    s.Spin(id::kRateSpin, id::kTransPerSecond, true, WideNumber(kTypedRate), rateEntry);
    s.Type(id::kTransThreshold, WideNumber(kTypedThreshold - 5), thresholdEntry);
    s.Spin(id::kThresholdSpin, id::kTransThreshold, true, WideNumber(kTypedThreshold),
           thresholdEntry);

    r.Step("the transaction log gets order events and reply lines");
    // A click toggles, so a box that the settings already turned on must be left alone, and then
    // no entry is expected either. Both boxes are on from here, which the lines wanted in
    // transactions.log and the "1" values in CheckSettings depend on.
    if (!w.Checked(id::kWriteLog)) s.ClickBox(id::kWriteLog, "WRITE TRANS RESULTS");
    if (!w.Checked(id::kWriteOrdersToLog)) {
        s.ClickBox(id::kWriteOrdersToLog, "WRITE ORDERS RESULTS");
    }

    r.Step("Start");
    w.Click(id::kStart);
    // This expected beginning is longer than that of the second Start, so the journal also proves
    // that the run began with the rate set by the arrow.
    s.Journal("START is pressed. MAX is OFF. ORDERS QUEUE HAS REACHED THE LIMIT = NO. " +
              rateEntry + " = " + std::to_string(kTypedRate) + ".");
    s.ExpectEnabled(id::kStart, false, "running");
    s.ExpectEnabled(id::kStop, true, "running");
    s.ExpectEnabled(id::kMax, true, "running");
    s.ExpectEnabled(id::kPause, true, "running");
    s.ExpectEnabled(id::kCalcOrdersStat, false, "running");
    // Each of the three waits has its own 10 s. They also make sure that the first run leaves
    // reply and order lines, without which CheckTransactionLog fails.
    s.WaitNumberAbove(id::kSentCount, 0, "transactions sent");
    s.WaitNumberAbove(id::kReceivedCount, 0, "replies received");
    s.WaitNumberAbove(id::kPlacedCount, 0, "orders placed");

    r.Step("MAX searches: the rate rises, the orders queue is green, Pause is disabled");
    w.Click(id::kMax);
    s.Journal("MAX is ON.");
    s.ExpectChecked(id::kMax, true, "MAX");
    s.ExpectEnabled(id::kPause, false, "MAX excludes Pause");
    // Must come before MAX is switched off. The first run's Stop line has to show a maximum above
    // 120 and its log a rate step above 120, and neither exists until max mode has raised the
    // rate.
    s.WaitNumberAbove(id::kMaxRateCycle, kTypedRate, "a max-mode step");
    s.WaitColour(id::kOrdersQueue, kSearchingColour, true, "searching");

    r.Step("MAX off: the rate comes back, the colours are plain");
    w.Click(id::kMax);
    s.Journal("MAX is OFF.");
    s.ExpectChecked(id::kMax, false, "MAX");
    s.ExpectEnabled(id::kPause, true, "MAX off");
    // Max mode changes the rate field itself, so the value from before it has to return. The Stop
    // line of this run is later expected to carry the same 120.
    s.WaitText(id::kTransPerSecond, WideNumber(kTypedRate), "rate from before max mode");
    // Two waits, because max mode may have been searching or already holding when it was switched
    // off, and either colour would be wrong now.
    s.WaitColour(id::kOrdersQueue, kSearchingColour, false, "max mode off");
    s.WaitColour(id::kOrdersQueue, kHoldingColour, false, "max mode off");

    r.Step("Pause stops sending, MAX is disabled meanwhile");
    w.Click(id::kPause);
    s.Journal("PAUSE is ON. MAX is OFF.");
    s.ExpectChecked(id::kPause, true, "Pause");
    s.ExpectEnabled(id::kMax, false, "Pause excludes MAX");
    // Needs a wait: the figure covers the last second, so it reaches 0 only after the transactions
    // sent before the pause have dropped out of it.
    s.WaitText(id::kLastSecondRate, L"0", "nothing sent in the last second while paused");
    w.Click(id::kPause);
    s.Journal("PAUSE is OFF. MAX is OFF.");
    s.ExpectChecked(id::kPause, false, "Pause");
    s.ExpectEnabled(id::kMax, true, "Pause off");
    s.WaitNumberAbove(id::kLastSecondRate, 0, "sending again after Pause");

    r.Step("statistics report");
    const std::wstring statPath = w.folder() + L"stat.log";
    // The run's own timer may already have written reports, so the file existing proves nothing;
    // the size just before the click is what the button has to exceed.
    const size_t statBefore = ReadText(statPath).size();
    w.Click(id::kWriteStatReport);
    s.Journal("STAT is saved.");
    // Read straight after the click, so the report must be in the file by the time Click returns.
    r.Expect(ReadText(statPath).size() > statBefore, "the statistics button wrote nothing");

    r.Step("Stop");
    w.Click(id::kStop);
    s.Journal("STOP is pressed. MAX is OFF.");
    s.ExpectEnabled(id::kStart, true, "stopped");
    s.ExpectEnabled(id::kStop, false, "stopped");
    s.ExpectEnabled(id::kMax, false, "stopped");
    s.ExpectEnabled(id::kPause, false, "stopped");
    s.ExpectEnabled(id::kCalcOrdersStat, true, "stopped");

    r.Step("Start again; the new-order box writes its changes");
    w.Click(id::kStart);
    s.Journal("START is pressed. MAX is OFF.");
    s.WaitNumberAbove(id::kReceivedCount, 0, "replies received in the second run");
    // Clicked twice on purpose of the log: each click must write one option line during the run,
    // and the second puts the box back, so settings.ini still has to hold the value it began with.
    s.ClickBox(id::kSendNewOrder, "SEND ORDERS");
    s.ClickBox(id::kSendNewOrder, "SEND ORDERS");

    r.Step("Escape during the run: No keeps it running");
    s.AskToClose(false);
    // Read after the question has gone, so a higher number can only come from transactions counted
    // after No.
    const long long sent = w.Number(id::kSentCount);
    s.WaitNumberAbove(id::kSentCount, sent, "sending goes on after No");
    s.ExpectEnabled(id::kStop, true, "still running");

    r.Step("Escape during the run: Yes stops, saves, reports and closes");
    s.AskToClose(true);
    // Nobody pressed Stop in this run. Closing with Yes must stop it first, and the journal is
    // expected to show that as the same entry the button makes.
    s.Journal("STOP is pressed. MAX is OFF.");
    // The files are judged only after the process has ended, when everything written at close is
    // in them. If it does not end there is nothing final to check, hence the exception.
    const std::optional<DWORD> code = w.WaitForExit(20000);
    if (!code) throw SessionBroken("the program did not end within 20 s after Yes");
    r.Expect(*code == 0, "exit code " + std::to_string(*code) + ", expected 0");
}

// ----- The files -----

struct Entry {
    std::string text;  // after the time stamp; continuation lines joined with '\n'
};

void CheckJournal(Report& r, const std::string& journal, const std::vector<std::string>& expected,
                  const Example& example) {
    r.Step("strellix.log");
    // Group 1 is the text after the time stamp and the blank. A line that does not match continues
    // the entry before it.
    const std::regex stamped(std::string("^") + kTimestamp + " (.*)$");
    std::vector<Entry> entries;
    const std::vector<std::string> lines = Lines(journal);
    r.Expect(!lines.empty() && lines[0].empty(), "the journal does not begin with an empty line");
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], m, stamped)) {
            entries.push_back({m[1]});
        } else if (!entries.empty()) {
            // Empty lines are joined too: "A", "" and "B" become "A\n\nB". The pattern for the
            // ranges of the STOP entry counts on that blank line.
            entries.back().text += "\n" + lines[i];
        } else {
            r.Expect(false, "journal line " + std::to_string(i + 1) + " has no time stamp: '" +
                                lines[i] + "'");
        }
    }
    // The code below takes the first and the last entry as two different ones and indexes from 1,
    // so it can't go on with fewer.
    if (!r.Expect(entries.size() >= 2, "the journal has fewer than two entries")) return;
    r.Expect(entries.front().text == "Strellix is started.",
             "first entry '" + entries.front().text + "', expected 'Strellix is started.'");
    r.Expect(entries.back().text == "Strellix is stopped.",
             "last entry '" + entries.back().text + "', expected 'Strellix is stopped.'");
    for (const Entry& e : entries) {
        if (e.text.find('\n') != std::string::npos) {
            r.Expect(StartsWith(e.text, "STOP is pressed."),
                     "an entry of several lines that is not the STOP entry: '" + e.text + "'");
        }
    }

    // Up to the first Start only the operator acts, so the entries are exactly those of the
    // session's actions (none for the values the window showed when it opened).
    size_t e = 1;
    size_t x = 0;
    for (; x < expected.size() && !StartsWith(expected[x], "START"); ++x, ++e) {
        // Here both lists advance together and must agree in full, so one entry too many is caught
        // as well. The last entry is kept out by `e + 1`, as it belongs to the end of the program
        // and not to an action.
        if (e + 1 >= entries.size() || entries[e].text != expected[x]) {
            r.Expect(false, "journal entry " + std::to_string(e + 1) + " is '" +
                                (e + 1 < entries.size() ? entries[e].text : "(none)") +
                                "', expected '" + expected[x] + "'");
            return;
        }
    }
    // From then on the worker adds its own entries (rate steps, max-mode status lines), so
    // the session's entries must come in order among them.
    for (; x < expected.size(); ++x) {
        while (e + 1 < entries.size() && !StartsWith(entries[e].text, expected[x])) ++e;
        // The search stops on the last entry, so standing there means that the text was not found.
        // Entries passed over are not looked at again, which is what enforces the order.
        if (e + 1 >= entries.size()) {
            r.Expect(false,
                     "no journal entry beginning '" + expected[x] + "' after the ones before it");
            return;
        }
        const std::string& text = entries[e].text;
        if (StartsWith(text, "START is pressed.") || StartsWith(text, "PAUSE is")) {
            // The status snapshot: 16 items.
            const std::string items[] = {
                " TRANS PER SEC PREV = ", " ORDERS QUEUE = ", " MAX ORDERS QUEUE = ",
                " ORDERS NUMBER = " + std::to_string(kTypedThreshold) + ".",
                " WRITE TRANSACTIONS is "};
            // Looks for the items anywhere in the entry, so their order is not checked. The
            // threshold is given with its value, 77, which shows that the last arrow step reached
            // the run.
            for (const std::string& item : items) {
                r.Expect(text.find(item) != std::string::npos,
                         "no '" + item + "' in the snapshot '" + text + "'");
            }
        }
        // Uses the matched entry up, so one entry can't stand for two expected texts.
        ++e;
    }

    // The first STOP has one range of each mode (MAX was on in the first run).
    const std::string title = Utf8FromWide(example.title);
    for (const Entry& entry : entries) {
        if (!StartsWith(entry.text, "STOP is pressed.")) continue;
        // The title comes from the settings and may hold characters with a meaning in a regular
        // expression, so each gets a backslash: "A (B)" is searched as "A \(B\)". At least one
        // range per mode is required, and further normal-mode ranges may follow the first.
        const std::regex ranges(
            "\n\n\\[" + std::regex_replace(title, std::regex(R"([\[\]\\^$.|?*+(){}])"), R"(\$&)") +
            "\\] ; normal-mode ranges:\nRange_1 = \\d{2}:\\d{2}:\\d{2}-\\d{2}:\\d{2}:\\d{2}\n"
            "(Range_\\d+ = [0-9:-]+\n)*\n\\[.*\\] ; max-mode ranges:\n"
            "Range_1 = \\d{2}:\\d{2}:\\d{2}-\\d{2}:\\d{2}:\\d{2}");
        r.Expect(std::regex_search(entry.text, ranges),
                 "the first STOP entry lacks its ranges: '" + entry.text + "'");
        // Only the first run had max mode on, so the STOP entry of the second one is not held to
        // this pattern.
        break;
    }
}

// What one run left in the log. The matches hold iterators into the lines they were made from, so
// a RunLines may be read only while those lines exist unchanged. An empty `stop` means that no
// Stop line came.
struct RunLines {
    std::smatch start, stop;
    int replies = 0, orders = 0, steps = 0;
    std::vector<std::string> options;
};

// Writes `*lastStopId` only when the log holds exactly two runs; otherwise the caller's value
// stays. CheckMode starts it at 0, so the later check of first-trans-id is then merely weaker.
void CheckTransactionLog(Report& r, const std::string& log, const Example& example,
                         unsigned long long* lastStopId) {
    r.Step("transactions.log");
    const std::string ts = kTimestamp;
    // Shared by the Start and the Stop line; its groups are 1 for TransId and 2 for TransPerSec.
    // In these raw strings \t is read by the regular expression, which matches it with a tab.
    const std::string common =
        R"(TransId=(\d+), \t\t\tTransPerSec=(\d+), \t\t\tTransCountIncrement=-?\d+, )"
        R"(\t\t\tTransCountIncrementInterval=\d+, \t\t\tMaxTransCountIncrement=-?\d+, )"
        R"(\t\t\tMaxTransCountIncrementInterval=\d+, \t\t\tMaxLimit=-?\d+%, )"
        R"(\t\t\tMaxDuration=\d+, )";
    const std::string flags =
        R"(\t\t\tSendNewTransactions=([01]), \t\t\tSendKillTransactions=([01]))";
    // With the flags appended, groups 3 and 4 are the two flags. In the Stop pattern they move to
    // 5 and 6, because LastMaxTransPerSec and MaxTransPerSec take 3 and 4. A new group in the
    // shared part shifts the numbers used below.
    const std::regex start("^" + ts + " Start transaction send: \t\t\t" + common + flags + "$");
    const std::regex stop("^" + ts + " Stop transaction send: \t\t\t" + common +
                          R"(\t\t\tLastMaxTransPerSec=(\d+), \t\t\tMaxTransPerSec=(\d+), )" +
                          flags + "$");
    const std::regex reply("^" + ts +
                           R"( TransactionsReplyCallback: TrRes=-?\d+, RetCode=-?\d+, )"
                           R"(TransId=\d+ OrderNum=-?\d+ ResMessage='.*'$)");
    const std::regex order("^" + ts +
                           R"( OrderReplyCallback: ClassCode='[^']*' SecCode='[^']*' )"
                           R"(mode=(New order|Initial filling), status=(Active|Killed|Filled), )"
                           R"(TransId=\d+ OrderNum=\d+$)");
    const std::regex step("^" + ts +
                          R"( Set TransPerSec: TransPerSec=(\d+), TransCountIncrement=\d+, )"
                          R"(TransCountIncrementInterval=\d+$)");
    // The group holds the whole text after the time stamp, so it can be compared directly with the
    // two expected texts at the end.
    const std::regex option("^" + ts + " (Change SendNewTransactions option: was [01], set [01])$");

    std::vector<RunLines> runs;
    bool inRun = false;
    // Start opens the log before it writes its Start line: replies and order events of the
    // previous run's orders may come in between, and only there.
    std::vector<size_t> beforeStart;
    const std::vector<std::string> lines = Lines(log);
    const auto outsideRun = [&](size_t i) {
        r.Expect(false, "line " + std::to_string(i + 1) + " outside a run: '" + lines[i] + "'");
    };
    std::smatch m;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Must stay a reference. The matches stored in `runs` point into this string, and a copy
        // local to the loop would be gone when they are read.
        const std::string& line = lines[i];
        if (std::regex_match(line, m, start)) {
            r.Expect(!inRun, "a Start line inside a run, line " + std::to_string(i + 1));
            runs.emplace_back();
            runs.back().start = m;
            inRun = true;
            // A Start line excuses the replies and order events seen since the last Stop.
            beforeStart.clear();
        } else if (std::regex_match(line, m, stop)) {
            r.Expect(inRun, "a Stop line outside a run, line " + std::to_string(i + 1));
            if (!runs.empty()) runs.back().stop = m;
            inRun = false;
        } else if (!inRun) {
            // Reply and order lines outside a run can't be judged yet, as a Start may still
            // follow, so their positions are kept. Any other line outside a run is reported at
            // once.
            if (std::regex_match(line, reply) || std::regex_match(line, order)) {
                beforeStart.push_back(i);
            } else {
                outsideRun(i);
            }
        } else if (std::regex_match(line, reply)) {
            ++runs.back().replies;
        } else if (std::regex_match(line, order)) {
            ++runs.back().orders;
        } else if (std::regex_match(line, m, step)) {
            // Counts only steps above the typed rate. A line that sets the rate back to 120 when
            // max mode ends is no sign that max mode raised it.
            if (std::stoi(m[1]) > kTypedRate) ++runs.back().steps;
        } else if (std::regex_match(line, m, option)) {
            runs.back().options.push_back(m[1]);
        }
    }
    // What is left here had no Start after it, so these lines came after the last Stop and count
    // as failures.
    for (const size_t i : beforeStart) outsideRun(i);
    // One run for each Start the session pressed. The code below indexes runs 0 and 1, so any
    // other number ends the check.
    if (!r.Expect(runs.size() == 2, "the log holds " + std::to_string(runs.size()) +
                                        " runs (Start lines), expected 2")) {
        return;
    }
    const std::string rate = std::to_string(kTypedRate);
    // The flags are compared at Start, and the new-order box is clicked only after the second
    // Start, so the values of the settings apply to both runs.
    const std::string sendNew = example.Flag("send-new-order") ? "1" : "0";
    const std::string kill = example.Flag("kill-orders") ? "1" : "0";
    unsigned long long previousStop = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RunLines& run = runs[i];
        const std::string which = i == 0 ? "first run" : "second run";
        if (!r.Expect(!run.stop.empty(), which + " has no Stop line")) continue;
        const unsigned long long startId = std::stoull(run.start[1]);
        const unsigned long long stopId = std::stoull(run.stop[1]);
        // A sub_match compares with a string directly; the conversion is needed only to build the
        // message.
        r.Expect(run.start[2] == rate, which + ": Start line TransPerSec=" +
                                           std::string(run.start[2]) + ", expected " + rate);
        r.Expect(run.stop[2] == rate, which + ": Stop line TransPerSec=" +
                                          std::string(run.stop[2]) + ", expected " + rate);
        r.Expect(run.start[3] == sendNew && run.start[4] == kill,
                 which + ": Start line flags differ from the settings");
        // The TransId moves on as transactions are sent, so equal numbers at Start and Stop mean
        // that nothing was sent.
        r.Expect(stopId > startId, which + ": sent nothing (TransId " + std::to_string(startId) +
                                       " at Start, " + std::to_string(stopId) + " at Stop)");
        // Numbers go on from one run to the next: if the first run stops at 500, the second may
        // start at 500 but not at 499. For the first run previousStop is 0, so the bound that
        // counts is 1.
        r.Expect(startId >= previousStop && startId >= 1,
                 which + ": Start TransId " + std::to_string(startId) + " below the last Stop's " +
                     std::to_string(previousStop));
        previousStop = stopId;
        r.Expect(run.replies > 0, which + ": no reply lines");
        r.Expect(run.orders > 0, which + ": no order event lines");
    }
    const RunLines& first = runs[0];
    if (!first.stop.empty()) {
        const int lastMax = std::stoi(first.stop[3]);
        const int max = std::stoi(first.stop[4]);
        // Groups 3 and 4 exist only in the Stop line. The last maximum must exceed 120, and the
        // overall maximum can't be below the last one.
        r.Expect(lastMax > kTypedRate && max >= lastMax,
                 "first run: Stop line LastMaxTransPerSec=" + std::to_string(lastMax) +
                     " MaxTransPerSec=" + std::to_string(max) + ", expected max mode above " +
                     std::to_string(kTypedRate));
    }
    r.Expect(first.steps > 0, "first run: no Set TransPerSec line of max mode");
    const std::vector<std::string> options = {"Change SendNewTransactions option: was 1, set 0",
                                              "Change SendNewTransactions option: was 0, set 1"};
    // Compares the whole list, so a missing, an extra or a swapped line fails. The pair describes
    // a box that is on when the second run starts.
    r.Expect(runs[1].options == options,
             "second run: the new-order box did not write its two option lines");
    *lastStopId = runs[1].stop.empty() ? 0 : std::stoull(runs[1].stop[1]);
}

void CheckStatLog(Report& r, const std::string& stat) {
    r.Step("stat.log");
    // Each report: 17 lines in code page 1251, then the values as the dialog showed them.
    struct Line {
        const char* prefix;
        // Matched against all that follows the prefix, so an empty expression means that nothing
        // may follow it.
        std::string value;  // a regular expression for what follows the prefix
    };
    const std::string d = kDuration;
    // A duration that may be blank, for rows that can lack a value. The response times of
    // transactions that placed an order use the strict form, because the session waits for placed
    // orders before it asks for a report.
    const std::string optD = "(" + d + ")?";
    // The order of the rows is the order of the lines in a report, and the empty last row is the
    // blank line after it. Several rows share a prefix and are told apart by position alone.
    const Line report[] = {
        // "Текущее время:"
        {"\xD2\xE5\xEA\xF3\xF9\xE5\xE5 \xE2\xF0\xE5\xEC\xFF:\t\t", kTimestamp},
        // "Отправлять транзакций в секунду:"
        {"\xCE\xF2\xEF\xF0\xE0\xE2\xEB\xFF\xF2\xFC \xF2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE9 "
         "\xE2 \xF1\xE5\xEA\xF3\xED\xE4\xF3:\t",
         std::to_string(kTypedRate)},
        // "Отправлено транзакций:"
        {"\xCE\xF2\xEF\xF0\xE0\xE2\xEB\xE5\xED\xEE \xF2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE9:\t\t\t",
         R"([1-9]\d*)"},
        // "Получено транзакций:"
        {"\xCF\xEE\xEB\xF3\xF7\xE5\xED\xEE \xF2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE9:\t\t\t",
         R"([1-9]\d*)"},
        // "Отправлено в среднем (транз./сек.):"
        {"\xCE\xF2\xEF\xF0\xE0\xE2\xEB\xE5\xED\xEE \xE2 \xF1\xF0\xE5\xE4\xED\xE5\xEC (\xF2\xF0"
         "\xE0\xED\xE7./\xF1\xE5\xEA.):\t",
         R"(\d+\.\d{2})"},
        // "Транзакции вернувшие ошибку"
        {"\xD2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE8 \xE2\xE5\xF0\xED\xF3\xE2\xF8\xE8\xE5 \xEE\xF8"
         "\xE8\xE1\xEA\xF3",
         ""},
        // "Среднее время ответа:"
        {"\xD1\xF0\xE5\xE4\xED\xE5\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5\xF2\xE0:\t\t\t", optD},
        // "Минимальное время ответа:"
        {"\xCC\xE8\xED\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5\xF2"
         "\xE0:\t\t",
         optD + R"( TransId=\d+)"},
        // "Максимальное время ответа:"
        {"\xCC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5"
         "\xF2\xE0:\t\t",
         optD + R"( TransId=\d+)"},
        // "Транзакции выставившие заявку"
        {"\xD2\xF0\xE0\xED\xE7\xE0\xEA\xF6\xE8\xE8 \xE2\xFB\xF1\xF2\xE0\xE2\xE8\xE2\xF8\xE8\xE5 "
         "\xE7\xE0\xFF\xE2\xEA\xF3",
         ""},
        // "Среднее время ответа:"
        {"\xD1\xF0\xE5\xE4\xED\xE5\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5\xF2\xE0:\t\t\t", d},
        // "Минимальное время ответа:"
        {"\xCC\xE8\xED\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5\xF2"
         "\xE0:\t\t",
         d + R"( TransId=[1-9]\d* OrderNum=[1-9]\d*)"},
        // "Максимальное время ответа:"
        {"\xCC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF \xEE\xF2\xE2\xE5"
         "\xF2\xE0:\t\t",
         d + R"( TransId=[1-9]\d* OrderNum=[1-9]\d*)"},
        // "Среднее время выставления заявки:"
        {"\xD1\xF0\xE5\xE4\xED\xE5\xE5 \xE2\xF0\xE5\xEC\xFF \xE2\xFB\xF1\xF2\xE0\xE2\xEB\xE5\xED"
         "\xE8\xFF \xE7\xE0\xFF\xE2\xEA\xE8:\t",
         optD},
        // "Минимальное время выставления заявки:"
        {"\xCC\xE8\xED\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF \xE2\xFB\xF1\xF2\xE0"
         "\xE2\xEB\xE5\xED\xE8\xFF \xE7\xE0\xFF\xE2\xEA\xE8:\t",
         optD + R"( TransId=\d+ OrderNum=\d+)"},
        // "Максимальное время выставления заявки:"
        {"\xCC\xE0\xEA\xF1\xE8\xEC\xE0\xEB\xFC\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF \xE2\xFB\xF1\xF2"
         "\xE0\xE2\xEB\xE5\xED\xE8\xFF \xE7\xE0\xFF\xE2\xEA\xE8:\t",
         optD + R"( TransId=\d+ OrderNum=\d+)"},
        {"", ""},
    };
    // Taken from the table, so a row added or removed changes the expected length of a report with
    // it.
    constexpr size_t kReportLines = sizeof report / sizeof report[0];
    const std::vector<std::string> lines = Lines(stat);
    // The button's report and the one written at close; the run's own timer may add more.
    r.Expect(lines.size() >= 2 * kReportLines && lines.size() % kReportLines == 0,
             "stat.log has " + std::to_string(lines.size()) + " lines, expected two or more " +
                 "reports of " + std::to_string(kReportLines));
    // Goes through whole reports only: with 40 lines it checks those from 0 and 17 and leaves the
    // last six, which the check of the line count has already reported.
    for (size_t i = 0; i + kReportLines <= lines.size(); i += kReportLines) {
        for (size_t k = 0; k < kReportLines; ++k) {
            const std::string& line = lines[i + k];
            const std::string prefix = report[k].prefix;
            // The line is converted for the message only. The comparison works on the raw bytes,
            // so a report written in another encoding fails.
            const std::string where = "stat.log line " + std::to_string(i + k + 1) + " ('" +
                                      Utf8FromWide(WideFromCp1251(line)) + "')";
            if (!r.Expect(StartsWith(line, prefix), where + ": not the code page 1251 text '" +
                                                        Utf8FromWide(WideFromCp1251(prefix)) +
                                                        "'")) {
                // Also keeps a line shorter than its prefix away from substr, which would throw
                // for a position past the end.
                continue;
            }
            r.Expect(std::regex_match(line.substr(prefix.size()), std::regex(report[k].value)),
                     where + ": the value does not match '" + report[k].value + "'");
        }
    }
}

void CheckSettings(Report& r, const std::string& settings, const Example& example,
                   unsigned long long lastStopId) {
    r.Step("settings.ini");
    // A missing key fails like a wrong value and is shown as "(missing)". Values are compared as
    // text, so "0120" would not pass for "120".
    auto expectValue = [&](const char* key, const std::string& expected) {
        const auto value = GeneralValue(settings, key);
        r.Expect(value && *value == expected, std::string(key) + " is '" +
                                                  value.value_or("(missing)") + "', expected '" +
                                                  expected + "'");
    };
    expectValue("trans-per-second", std::to_string(kTypedRate));
    expectValue("trans-threshold", std::to_string(kTypedThreshold));
    // Boxes the session left alone or clicked back. Their values must be written even if the old
    // file lacked the key: without "kill-orders" before, "1" is expected now.
    const char* kept[] = {"calc-orders-stat", "send-new-order", "kill-orders",
                          "write-transactions-to-log", "write-to-error-log"};
    for (const char* key : kept) expectValue(key, example.Flag(key) ? "1" : "0");
    expectValue("write-log", "1");
    expectValue("write-orders-to-log", "1");
    // Keys the program does not write are kept.
    for (const char* key : {"TALVO", "max-trans-count-increment", "kill-order-percent"}) {
        // Compared with the old file and only if the key was there, since for a missing one there
        // is nothing to keep.
        const auto before = GeneralValue(example.settings, key);
        if (before) expectValue(key, *before);
    }
    const auto id = GeneralValue(settings, "first-trans-id");
    if (r.Expect(id.has_value(), "no first-trans-id")) {
        const unsigned long long next = std::stoull(*id);
        // The number to start from next time must not fall behind those already used: with 900 on
        // the last Stop line, 900 passes and 899 fails.
        r.Expect(next >= lastStopId && next > 1,
                 "first-trans-id=" + *id + ", expected at least the last Stop line's TransId " +
                     std::to_string(lastStopId));
    }
}

// ----- Modes -----

Example ReadExample(const std::wstring& folder) {
    // Has to be called before the program writes its files; afterwards the old settings would be
    // lost and the test for left-over logs below would find the new ones.
    Example example;
    example.settings = ReadText(folder + L"settings.ini");
    // An empty file is refused like a missing one, as ReadText does not tell them apart.
    if (example.settings.empty()) {
        throw SessionBroken("no settings.ini beside the program in " + Utf8FromWide(folder));
    }
    example.title = WideFromCp1251(GeneralValue(example.settings, "AppTitle").value_or("Strellix"));
    example.rate = GeneralInt(example.settings, "trans-per-second", 50);
    example.threshold = GeneralInt(example.settings, "trans-threshold", 100);
    // The checks read these files from their first line and count entries, runs and reports, so
    // content of an earlier session would fail them.
    for (const char* file : {"strellix.log", "transactions.log", "stat.log"}) {
        const std::wstring path = folder + WideFromCp1251(file);
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            throw SessionBroken(std::string(file) + " exists already: run in a fresh folder");
        }
    }
    return example;
}

int CheckMode(const std::wstring& program) {
    Report report;
    // Failed checks do not leave this block; only a broken session does. It then returns 3 even if
    // checks had failed before, and those are already on stderr.
    try {
        ProgramWindow window(program);
        const Example example = ReadExample(window.folder());
        Session s(window, report);
        RunSession(window, report, s, example);
        // Filled by CheckTransactionLog and used by CheckSettings, so those two calls must keep
        // their order.
        unsigned long long lastStopId = 0;
        CheckJournal(report, ReadText(window.folder() + L"strellix.log"), s.journal(), example);
        CheckTransactionLog(report, ReadText(window.folder() + L"transactions.log"), example,
                            &lastStopId);
        CheckStatLog(report, ReadText(window.folder() + L"stat.log"));
        CheckSettings(report, ReadText(window.folder() + L"settings.ini"), example, lastStopId);
    } catch (const SessionBroken& e) {
        fprintf(stderr, "BROKEN OFF: %s\n", e.what());
        return 3;
    }
    if (report.failures() > 0) {
        fprintf(stderr, "%d check(s) failed\n", report.failures());
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}

int ScreenshotMode(const std::wstring& program, int seconds) {
    try {
        ProgramWindow w(program);
        w.WaitForDialog(60000);
        w.Activate();
        w.Click(id::kStart);
        w.Click(id::kMax);
        // Live figures on every field the run fills, and the green of a searching max mode.
        const bool ready = WaitFor(
            [&] {
                // All the conditions must hold in the same poll. The colour comes last, so the
                // screen is looked at only once the figures are there.
                return w.Number(id::kReceivedCount) > 0 && w.Number(id::kMaxRate) > 0 &&
                       !w.Text(id::kPlacedAverage).empty() &&
                       !w.Text(id::kPlacementAverage).empty() &&
                       w.ScreenColour(id::kOrdersQueue) == kSearchingColour;
            },
            30000);
        if (!ready) throw SessionBroken("the run did not show live max-mode figures within 30 s");
        w.Activate();
        const RECT rect = w.DialogRect();
        printf("READY %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
        // Needed before the sleep: whoever reads the line through a pipe has to get it while the
        // dialog is still held.
        fflush(stdout);
        // main lets 1 to 600 seconds through, so the product is at most 600000 and fits a DWORD.
        Sleep(static_cast<DWORD>(seconds) * 1000);
        w.PressKey(id::kTransPerSecond, VK_ESCAPE);
        HWND box = w.WaitForMessageBox(5000);
        if (box == nullptr) throw SessionBroken("no close question after Escape");
        w.Answer(box, IDYES);
        if (!w.WaitForExit(20000)) throw SessionBroken("the program did not end after Yes");
    } catch (const SessionBroken& e) {
        fprintf(stderr, "BROKEN OFF: %s\n", e.what());
        return 3;
    }
    return 0;
}

// `state` is one of the four names main has checked. Anything but "idle" starts a run here, so a
// new state needs its own branch as well as a place in main.
int TimeCloseMode(const std::wstring& program, const std::wstring& state) {
    try {
        ProgramWindow w(program);
        w.WaitForDialog(60000);
        if (state != L"idle") {
            w.Click(id::kStart);
            if (state == L"max") w.Click(id::kMax);
            // The wait for a reply comes before Stop too, so "stopped" means a run that really
            // exchanged transactions, not one ended before it began.
            if (!WaitFor([&] { return w.Number(id::kReceivedCount) > 0; }, 30000)) {
                throw SessionBroken("no reply came within 30 s");
            }
            if (state == L"stopped") w.Click(id::kStop);
        }
        w.PressKey(id::kTransPerSecond, VK_ESCAPE);
        HWND box = w.WaitForMessageBox(5000);
        if (box == nullptr) throw SessionBroken("no close question after Escape");
        // The handle is kept from before the answer, so the poll below watches this very window
        // while the program closes.
        const HWND dialog = w.dialog();
        // The clock starts just before the answer is sent, so the time for delivering it is
        // included.
        const ULONGLONG yes = GetTickCount64();
        w.Answer(box, IDYES);
        if (!WaitFor([&] { return !IsWindow(dialog); }, 20000)) {
            throw SessionBroken("the dialog stayed after Yes");
        }
        const ULONGLONG gone = GetTickCount64();
        if (!w.WaitForExit(20000)) throw SessionBroken("the program did not end after Yes");
        const ULONGLONG ended = GetTickCount64();
        // Both times count from Yes, so the second includes the first: a dialog gone after 120 ms
        // and a process ended after 300 ms print as 120 and 300, not 120 and 180.
        printf("CLOSE %s window %llu ms exit %llu ms\n", Utf8FromWide(state).c_str(), gone - yes,
               ended - yes);
        fflush(stdout);
    } catch (const SessionBroken& e) {
        fprintf(stderr, "BROKEN OFF: %s\n", e.what());
        return 3;
    }
    return 0;
}

// Returns the exit code for a bad command line, so main can pass the call straight to its return.
int Usage() {
    fprintf(stderr,
            "usage: strellix_drive PROGRAM\n"
            "       strellix_drive --hold-for-screenshot SECONDS PROGRAM\n"
            "       strellix_drive --time-close idle|running|stopped|max PROGRAM\n");
    return 2;
}

}  // namespace

// Takes the arguments from the wide command line instead of argv, so a path with characters
// outside the current code page arrives intact.
int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return Usage();
    // Leaves out the program's own name and copies the strings, because LocalFree releases the
    // whole block they lie in.
    std::vector<std::wstring> args(argv + 1, argv + argc);
    LocalFree(argv);
    // rfind with position 0 looks at the beginning only. A single argument that starts with "--"
    // is thus taken as an incomplete option and answered with the usage, not started as a program.
    if (args.size() == 1 && args[0].rfind(L"--", 0) != 0) return CheckMode(args[0]);
    if (args.size() == 3 && args[0] == L"--hold-for-screenshot") {
        // Text that is not a number gives 0, which the range test below turns into the usage
        // message.
        const int seconds = _wtoi(args[1].c_str());
        if (seconds < 1 || seconds > 600) return Usage();
        return ScreenshotMode(args[2], seconds);
    }
    if (args.size() == 3 && args[0] == L"--time-close" &&
        (args[1] == L"idle" || args[1] == L"running" || args[1] == L"stopped" ||
         args[1] == L"max")) {
        // The command line has the state before the program, the function takes them the other way
        // round.
        return TimeCloseMode(args[2], args[1]);
    }
    return Usage();
}
