// The main dialog as the operator meets it: a real window on a thread of its own, worked
// through window messages (clicks, typed text, keys, spin notifications) against the terminal
// stand-in, with the files it writes read back. Needs a display (Xvfb under Wine).
#include "strellix/app/win32/brisko_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "strellix/app/win32/wide_text.h"
#include "strellix/engine/engine_test_support.h"
#include "strellix/engine/run_context.h"
#include "strellix/measure/run_statistics.h"
#include "strellix/platform/memory_budget.h"
#include "strellix/platform/program_version.h"
#include "strellix/settings/settings_block.h"
#include "strellix/settings/settings_path.h"
#include "strellix/terminal/talvolink_terminal_link.h"
#include "strellix/terminal/terminal_link.h"
#include "strellix/ui/dialog_model.h"

namespace strellix {
namespace {

namespace id = control_id;
using engine_test::ReadFile;

// Waits for what must come; the bound only keeps a broken build from hanging, so it is
// generous enough for a machine loaded many times over (under Wine, on a virtual display).
constexpr int kPatienceMs = 60000;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kPatienceMs) {
    return engine_test::WaitFor(condition, timeoutMs);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const wchar_t kTitle[] = L"Strellix dialog test";

// The contrast ratio of two colours (1 to 21) from their relative luminance, as readability
// guidelines measure it.
double Contrast(COLORREF a, COLORREF b) {
    const auto luminance = [](COLORREF c) {
        const auto linear = [](int channel) {
            const double v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) +
               0.0722 * linear(GetBValue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A terminal that processes `capacity` transactions a second (0: no limit).
std::string TerminalIni(int capacity) {
    return "[terminal]\ncapacity = " + std::to_string(capacity) + "\nlatency-ms = 1\n";
}

// [GENERAL] after the lines of a test (the first of two equal keys counts).
const char kGeneral[] =
    "AppTitle=Strellix dialog test\n"
    "trans-per-second=200\n"
    "trans-threshold=100\n"
    "calc-orders-stat=1\n"
    "send-new-order=1\n"
    "kill-orders=1\n"
    "write-log=1\n"
    "write-orders-to-log=0\n"
    "write-transactions-to-log=0\n"
    "write-to-error-log=1\n"
    "kill-order-percent=30\n"
    "stat-log-timeout=60\n"
    "max-stat-log-timeout=1\n"
    "max-trans-count-increment=50\n"
    "max-trans-count-increment-interval=1\n"
    "max-limit=50\n"
    "max-duration=60\n"
    "cancel-orders-after-max=0\n";

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"strellix.log", "transactions.log", "stat.log"}) {
            std::filesystem::remove(file);
        }
        PrepareWindowModel(model_);
        run_ = std::make_unique<RunContext>(model_, TalvolinkLink(), DefaultMemoryLimit());
    }

    void TearDown() override {
        if (window_ != nullptr && IsWindow(window_)) {
            PostMessageW(window_, WM_KEYDOWN, VK_ESCAPE, 0);
            if (HWND box = WaitForBox()) AnswerBox(box, IDYES);
        }
        if (thread_.joinable()) thread_.join();
        SetSettingsPathOverride("");
    }

    // Writes a new settings file with `extra` lines in [GENERAL] and opens the dialog on it,
    // connected to a terminal that processes `capacity` transactions a second (0: no limit).
    // Each capacity has a folder of its own: the library keeps a terminal per folder.
    void Open(const std::string& extra = "", int capacity = 0) {
        const std::string terminal = std::string("terminal-").append(std::to_string(capacity));
        std::filesystem::create_directories(terminal);
        std::ofstream(terminal + "/talvolink.ini", std::ios::binary | std::ios::trunc)
            << TerminalIni(capacity);
        settingsPath_ =
            engine_test::UseNewSettingsFile("[GENERAL]\nTALVO=" + terminal + "\n" + extra +
                                            kGeneral + engine_test::kOneSecurityClasses);

        thread_ = std::thread([this] {
            BriskoDialog dialog(model_, *run_);
            dialog.DoModal();
            closed_ = true;
        });
        ASSERT_TRUE(WaitFor([this] {
            window_ = FindWindowW(L"#32770", kTitle);
            return window_ != nullptr;
        })) << "the dialog did not open";
        // Wait until the window thread has finished its initialisation.
        SendMessageW(window_, WM_NULL, 0, 0);
    }

    HWND Item(int control) const { return GetDlgItem(window_, control); }

    std::wstring TextOf(int control) const {
        wchar_t text[256] = L"";
        GetWindowTextW(Item(control), text, 256);
        return text;
    }
    bool Checked(int control) const {
        return SendMessageW(Item(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool Enabled(int control) const { return IsWindowEnabled(Item(control)) != FALSE; }

    void Click(int control) { SendMessageW(Item(control), BM_CLICK, 0, 0); }
    // Text in an edit as typing it would leave it (the edit notifies the dialog).
    void Type(int control, const wchar_t* text) {
        SendMessageW(Item(control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    // What a spin button reports when an arrow is pressed: up -1, down +1.
    void Spin(int spin, int delta) {
        NMUPDOWN change{};
        change.hdr.hwndFrom = Item(spin);
        change.hdr.idFrom = static_cast<UINT_PTR>(spin);
        change.hdr.code = UDN_DELTAPOS;
        change.iDelta = delta;
        SendMessageW(window_, WM_NOTIFY, static_cast<WPARAM>(spin),
                     reinterpret_cast<LPARAM>(&change));
    }
    // A key pressed in the rate edit; the dialog's keyboard handling turns Enter and Escape
    // into its OK and Cancel commands.
    void PressKey(WPARAM key) {
        SetFocusFromWindowThread(id::kTransPerSecond);
        PostMessageW(Item(id::kTransPerSecond), WM_KEYDOWN, key, 0);
        PostMessageW(Item(id::kTransPerSecond), WM_KEYUP, key, 0xC0000000);
    }
    void SetFocusFromWindowThread(int control) {
        SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(control)), TRUE);
    }

    // The message box the dialog shows, or null when none came within the time.
    HWND WaitForBox(int timeoutMs = kPatienceMs) {
        HWND found = nullptr;
        WaitFor(
            [&] {
                for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w != nullptr;
                     w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
                    if (w != window_ && GetWindow(w, GW_OWNER) == window_ && IsWindowVisible(w)) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    static std::wstring BoxText(HWND box) {
        wchar_t text[256] = L"";
        GetDlgItemTextW(box, 0xFFFF, text, 256);
        return text;
    }
    static std::wstring Caption(HWND window) {
        wchar_t text[256] = L"";
        GetWindowTextW(window, text, 256);
        return text;
    }
    static void AnswerBox(HWND box, int button) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    }
    bool WaitClosed() {
        return WaitFor([this] { return closed_.load(); });
    }
    void CloseWithYes() {
        PressKey(VK_ESCAPE);
        HWND box = WaitForBox();
        ASSERT_NE(box, nullptr) << "no close question";
        AnswerBox(box, IDYES);
        ASSERT_TRUE(WaitClosed());
        thread_.join();
        window_ = nullptr;
    }

    // The background colour the dialog gives field 1054 (what the field is painted with).
    COLORREF QueueFieldColour() { return QueueFieldColours().brush; }

    // What the dialog sets for field 1054 when the field asks (WM_CTLCOLORSTATIC).
    struct FieldColours {
        COLORREF brush;
        COLORREF text;
        COLORREF textBackground;
        int backgroundMode;
    };
    FieldColours QueueFieldColours() {
        HDC dc = GetDC(Item(id::kOrdersQueue));
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(Item(id::kOrdersQueue))));
        LOGBRUSH info{};
        GetObjectW(brush, sizeof info, &info);
        const FieldColours colours{info.lbColor, GetTextColor(dc), GetBkColor(dc), GetBkMode(dc)};
        ReleaseDC(Item(id::kOrdersQueue), dc);
        return colours;
    }

    // Field 1054 as it paints itself (WM_PRINTCLIENT into a bitmap): the colour of most of its
    // pixels, and of the pixel that stands out most from it (the core of the text).
    struct Painted {
        COLORREF background;
        COLORREF text;
    };
    Painted PaintedQueueField() {
        HWND field = Item(id::kOrdersQueue);
        RECT client;
        GetClientRect(field, &client);
        HDC fieldDc = GetDC(field);
        HDC dc = CreateCompatibleDC(fieldDc);
        HBITMAP bitmap = CreateCompatibleBitmap(fieldDc, client.right, client.bottom);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(field, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT | PRF_ERASEBKGND);
        std::map<COLORREF, int> counts;
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) ++counts[GetPixel(dc, x, y)];
        }
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(field, fieldDc);
        Painted painted{};
        int most = 0;
        for (const auto& [colour, count] : counts) {
            if (count > most) {
                most = count;
                painted.background = colour;
            }
        }
        painted.text = painted.background;
        for (const auto& entry : counts) {
            if (Contrast(entry.first, painted.background) >
                Contrast(painted.text, painted.background)) {
                painted.text = entry.first;
            }
        }
        return painted;
    }

    InMemoryDialogModel model_;
    std::unique_ptr<RunContext> run_;
    std::string settingsPath_;
    std::thread thread_;
    HWND window_ = nullptr;
    std::atomic<bool> closed_{false};
};

TEST_F(DialogTest, OpensWithTheResourceControlsAndTheSettings) {
    Open("trans-per-second=40000\n");
    // The resource: ids, texts (UTF-16 from the script), kinds and states.
    struct Control {
        int id;
        const wchar_t* text;
        bool enabled;
    } controls[] = {
        {id::kStart, L"Старт", true},
        {id::kStop, L"Стоп", true},
        {id::kMax, L"MAX", false},
        {id::kPause, L"Пауза", false},
        {id::kSendNewOrder, L"Выставлять новые заявки", true},
        {id::kCalcOrdersStat, L"включить расчет ", true},
        {id::kWriteStatReport, L"Сбросить текущую статистику в stat.log", true},
        {id::kSentCount, L"", false},
        {id::kOrdersQueue, L"", false},
    };
    for (const Control& c : controls) {
        ASSERT_NE(Item(c.id), nullptr) << c.id;
        EXPECT_EQ(TextOf(c.id), c.text) << c.id;
        EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;
    }
    EXPECT_NE(Item(id::kRateSpin), nullptr);
    EXPECT_NE(Item(id::kThresholdSpin), nullptr);

    // The settings: the rate clamped to its edit's maximum, the options as check boxes.
    EXPECT_EQ(Caption(window_), kTitle);
    EXPECT_EQ(TextOf(id::kTransPerSecond), L"30000");
    EXPECT_EQ(run_->settings.transPerSecond.load(), 30000);
    EXPECT_EQ(TextOf(id::kTransThreshold), L"100");
    EXPECT_EQ(TextOf(id::kMaxRate), L"0");
    EXPECT_TRUE(Checked(id::kWriteLog));
    EXPECT_FALSE(Checked(id::kWriteOrdersToLog));
    EXPECT_TRUE(Checked(id::kWriteToErrorLog));

    // The edits set while the window initialised wrote no journal entry.
    const std::string journal = ReadFile("strellix.log");
    EXPECT_TRUE(Contains(journal, "Strellix is started.")) << journal;
    EXPECT_FALSE(Contains(journal, "TRANS NUMBER PER SECOND")) << journal;
    EXPECT_FALSE(Contains(journal, "ORDERS NUMBER")) << journal;
}

TEST_F(DialogTest, AboutEntryOfTheSystemMenuShowsTheVersion) {
    Open();
    wchar_t entry[64] = L"";
    EXPECT_GT(GetMenuStringW(GetSystemMenu(window_, FALSE), BriskoDialog::kAboutCommand, entry, 64,
                             MF_BYCOMMAND),
              0);
    EXPECT_EQ(std::wstring(entry), L"О программе...");
    PostMessageW(window_, WM_SYSCOMMAND, BriskoDialog::kAboutCommand, 0);
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr) << "no About box";
    EXPECT_EQ(Caption(box), L"О программе");
    EXPECT_EQ(BoxText(box), L"Strellix " + win32::WideFromCp1251(ProgramVersion()));
    AnswerBox(box, IDOK);
    ASSERT_TRUE(WaitFor([box] { return !IsWindow(box); })) << "the About box stayed open";
    CloseWithYes();
}

TEST_F(DialogTest, SpinButtonsStepByFiveAndByOneBelowFive) {
    Open();
    struct Case {
        int spin, edit;
        const wchar_t* before;
        int delta;  // -1 up, +1 down
        const wchar_t* after;
    } cases[] = {
        {id::kRateSpin, id::kTransPerSecond, L"3", -1, L"4"},
        {id::kRateSpin, id::kTransPerSecond, L"4", -1, L"5"},
        {id::kRateSpin, id::kTransPerSecond, L"5", -1, L"10"},
        {id::kRateSpin, id::kTransPerSecond, L"100", -1, L"105"},
        {id::kRateSpin, id::kTransPerSecond, L"5", 1, L"4"},
        {id::kRateSpin, id::kTransPerSecond, L"4", 1, L"3"},
        {id::kRateSpin, id::kTransPerSecond, L"1", 1, L"1"},
        {id::kRateSpin, id::kTransPerSecond, L"29998", -1, L"30000"},
        {id::kThresholdSpin, id::kTransThreshold, L"100", 1, L"95"},
        {id::kThresholdSpin, id::kTransThreshold, L"99999", -1, L"100000"},
    };
    for (const Case& c : cases) {
        Type(c.edit, c.before);
        Spin(c.spin, c.delta);
        EXPECT_EQ(TextOf(c.edit), c.after) << c.before << " " << c.delta;
    }
    EXPECT_EQ(run_->settings.transThreshold.load(), 100000);

    // A real press on the up arrow of the rate spin.
    Type(id::kTransPerSecond, L"100");
    RECT arrows;
    GetClientRect(Item(id::kRateSpin), &arrows);
    const LPARAM upper = MAKELPARAM(arrows.right / 2, arrows.bottom / 4);
    SendMessageW(Item(id::kRateSpin), WM_LBUTTONDOWN, MK_LBUTTON, upper);
    SendMessageW(Item(id::kRateSpin), WM_LBUTTONUP, 0, upper);
    EXPECT_EQ(TextOf(id::kTransPerSecond), L"105");
    EXPECT_EQ(run_->settings.transPerSecond.load(), 105);
}

TEST_F(DialogTest, TypedValuesAreTakenAndClampedHalfASecondLater) {
    Open();
    struct Case {
        int edit;
        const wchar_t* typed;
        const wchar_t* shown;
        int32_t value;
    } cases[] = {
        {id::kTransPerSecond, L"0", L"1", 1},
        {id::kTransPerSecond, L"40000", L"30000", 30000},
        {id::kTransPerSecond, L"250", L"250", 250},
        {id::kTransThreshold, L"100001", L"100000", 100000},
        {id::kTransThreshold, L"", L"1", 1},
    };
    for (const Case& c : cases) {
        std::atomic<int32_t>& bound = c.edit == id::kTransPerSecond ? run_->settings.transPerSecond
                                                                    : run_->settings.transThreshold;
        const auto typedAt = std::chrono::steady_clock::now();
        Type(c.edit, c.typed);
        // Not before the half second is up: judged only when the reading came well within
        // it (a loaded machine may hold this thread back longer).
        const std::wstring early = TextOf(c.edit);
        if (std::chrono::steady_clock::now() - typedAt < std::chrono::milliseconds(300)) {
            EXPECT_EQ(early, c.typed);
        }
        EXPECT_TRUE(WaitFor([&] { return bound.load() == c.value; })) << c.typed;
        EXPECT_TRUE(WaitFor([&] { return TextOf(c.edit) == c.shown; })) << c.typed;
    }
    // After the window opened, edit changes are journaled.
    EXPECT_TRUE(Contains(ReadFile("strellix.log"), "TRANS NUMBER PER SECOND"));
}

TEST_F(DialogTest, OptionBoxesStoreTheirOptionsAndAreJournaled) {
    Open();
    struct Box {
        int id;
        std::atomic<bool>& option;
    } boxes[] = {
        {id::kWriteLog, run_->settings.writeLog},
        {id::kWriteOrdersToLog, run_->settings.writeOrdersToLog},
        {id::kWriteToErrorLog, run_->settings.writeToErrorLog},
        {id::kWriteTransactionsToLog, run_->settings.writeTransactionsToLog},
        {id::kCalcOrdersStat, run_->settings.calcOrdersStat},
        {id::kSendNewOrder, run_->settings.sendNewOrder},
        {id::kKillOrders, run_->settings.killOrders},
    };
    for (const Box& box : boxes) {
        const bool before = box.option.load();
        Click(box.id);
        EXPECT_EQ(Checked(box.id), !before) << box.id;
        EXPECT_EQ(box.option.load(), !before) << box.id;
    }
    const std::string journal = ReadFile("strellix.log");
    EXPECT_TRUE(Contains(journal, "SEND ORDERS")) << journal;
    EXPECT_TRUE(Contains(journal, "KILL ORDERS")) << journal;

    // During a run the new-order and kill boxes also write their change to transactions.log.
    Click(id::kStart);
    ASSERT_TRUE(Enabled(id::kStop));
    Click(id::kSendNewOrder);
    Click(id::kStop);
    const std::string log = ReadFile("transactions.log");
    EXPECT_TRUE(Contains(log, "Change SendNewTransactions option: was 0, set 1")) << log;
}

TEST_F(DialogTest, MaxAndPauseExcludeEachOther) {
    Open();
    Click(id::kStart);
    EXPECT_FALSE(Enabled(id::kStart));
    EXPECT_TRUE(Enabled(id::kMax));
    EXPECT_TRUE(Enabled(id::kPause));
    EXPECT_FALSE(Enabled(id::kCalcOrdersStat));

    Click(id::kMax);
    EXPECT_TRUE(Checked(id::kMax));
    EXPECT_FALSE(Enabled(id::kPause));
    Click(id::kMax);
    EXPECT_FALSE(Checked(id::kMax));
    EXPECT_TRUE(Enabled(id::kPause));

    Click(id::kPause);
    EXPECT_TRUE(Checked(id::kPause));
    EXPECT_FALSE(Enabled(id::kMax));
    Click(id::kPause);
    EXPECT_TRUE(Enabled(id::kMax));

    Click(id::kStop);
    EXPECT_TRUE(Enabled(id::kStart));
    EXPECT_FALSE(Enabled(id::kMax));
    EXPECT_FALSE(Enabled(id::kPause));
    EXPECT_TRUE(Enabled(id::kCalcOrdersStat));
    const std::string journal = ReadFile("strellix.log");
    EXPECT_TRUE(Contains(journal, "PAUSE is ON.")) << journal;
    EXPECT_TRUE(Contains(journal, "PAUSE is OFF.")) << journal;
}

TEST_F(DialogTest, OrdersQueueIsGreenWhileSearchingPinkWhileHoldingThenPlain) {
    // The terminal takes 20 transactions a second; at 100 a second the orders queue reaches
    // its limit (half the rate) within a second or two.
    Open("trans-per-second=100\n", 20);
    const COLORREF plain = QueueFieldColour();
    const Painted plainPainted = PaintedQueueField();
    Click(id::kStart);
    Click(id::kMax);
    const COLORREF searching = QueueFieldColour();
    EXPECT_EQ(searching, BriskoDialog::kSearchingColour);
    // In both colours the field's text is black on the brush's colour, drawn as it says.
    const auto expectReadable = [&](COLORREF background, const char* phase) {
        SCOPED_TRACE(phase);
        ASSERT_TRUE(WaitFor([&] { return !TextOf(id::kOrdersQueue).empty(); }));
        const FieldColours colours = QueueFieldColours();
        EXPECT_EQ(colours.brush, background);
        EXPECT_EQ(colours.text, BriskoDialog::kColouredQueueTextColour);
        EXPECT_EQ(colours.textBackground, background);
        EXPECT_EQ(colours.backgroundMode, OPAQUE);
        const Painted painted = PaintedQueueField();
        EXPECT_EQ(painted.background, background);
        EXPECT_EQ(painted.text, BriskoDialog::kColouredQueueTextColour);
        // Black on these two has a contrast of 14:1 and 12:1; the system's grey text had 3:1.
        EXPECT_GE(Contrast(painted.text, painted.background), 7.0);
    };
    expectReadable(BriskoDialog::kSearchingColour, "searching");
    EXPECT_TRUE(WaitFor([&] { return QueueFieldColour() == BriskoDialog::kHoldingColour; }));
    expectReadable(BriskoDialog::kHoldingColour, "holding");
    Click(id::kMax);
    EXPECT_EQ(QueueFieldColour(), plain);
    EXPECT_NE(plain, BriskoDialog::kSearchingColour);
    EXPECT_NE(plain, BriskoDialog::kHoldingColour);
    // Outside max mode the field is the system's again: its background, and its text as the
    // other display fields have it.
    const Painted after = PaintedQueueField();
    EXPECT_EQ(after.background, plainPainted.background);
    EXPECT_NE(after.text, after.background);
    EXPECT_NE(after.text, BriskoDialog::kColouredQueueTextColour);
    Click(id::kStop);
}

TEST_F(DialogTest, MaxModeRaisesTheRateBeyondTheLimitOfTheRateEdit) {
    // The edit takes at most 30,000 from the operator; the rates max mode tries are the
    // program's own and are shown, not clamped. The first step passes the limit, and with
    // max-limit at ten times the rate the orders queue cannot end the search before it,
    // however slowly a loaded machine sends or answers.
    Open("trans-per-second=29999\nmax-trans-count-increment=1000\nmax-limit=1000\n");
    Click(id::kStart);
    Click(id::kMax);
    ASSERT_TRUE(WaitFor([this] { return run_->settings.transPerSecond.load() > 30000; }));
    const auto shownRate = [&] {
        const std::wstring text = TextOf(id::kTransPerSecond);
        return text.empty() ? 0L : std::wcstol(text.c_str(), nullptr, 10);
    };
    EXPECT_TRUE(WaitFor([&] { return shownRate() > 30000; }));
    // Well after the edit's half second, the rate shown and in force is still above the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_GT(shownRate(), 30000);
    EXPECT_GT(run_->settings.transPerSecond.load(), 30000);
    Click(id::kMax);
    EXPECT_EQ(run_->settings.transPerSecond.load(), 29999);
    EXPECT_EQ(TextOf(id::kTransPerSecond), L"29999");
    Click(id::kStop);
}

TEST_F(DialogTest, EnterDoesNothingAndEscapeAsksBeforeClosing) {
    Open();
    PressKey(VK_RETURN);
    EXPECT_EQ(WaitForBox(300), nullptr);
    SendMessageW(window_, WM_NULL, 0, 0);
    EXPECT_FALSE(closed_.load());

    PressKey(VK_ESCAPE);
    HWND box = WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), L"Вы уверены, что хотите закрыть программу?");
    EXPECT_EQ(Caption(box), L"strellix_dialog_test");
    AnswerBox(box, IDNO);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    SendMessageW(window_, WM_NULL, 0, 0);
    EXPECT_FALSE(closed_.load());
    EXPECT_TRUE(IsWindow(window_));

    CloseWithYes();
    const std::string journal = ReadFile("strellix.log");
    EXPECT_TRUE(Contains(journal, "Strellix is stopped.")) << journal;
}

TEST_F(DialogTest, ClosingDuringARunStopsSavesAndReports) {
    Open();
    Click(id::kStart);
    ASSERT_TRUE(WaitFor([this] { return run_->statistics.receivedCount.load() > 10; }));
    Type(id::kTransThreshold, L"77");
    CloseWithYes();

    const std::string log = ReadFile("transactions.log");
    EXPECT_TRUE(Contains(log, " Stop ")) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    const std::string settings = ReadFile(settingsPath_);
    EXPECT_TRUE(Contains(settings, "first-trans-id=")) << settings;
    EXPECT_TRUE(Contains(settings, "trans-threshold=77")) << settings;
    EXPECT_FALSE(ReadFile("stat.log").empty());
    const std::string journal = ReadFile("strellix.log");
    EXPECT_TRUE(Contains(journal, "Strellix is stopped.")) << journal;
}

}  // namespace
}  // namespace strellix
