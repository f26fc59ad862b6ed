// strellix-headless: the load generator without a window (see headless_run.h).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "strellix/app/console_text.h"
#include "strellix/app/headless_options.h"
#include "strellix/app/headless_run.h"
#include "strellix/app/merge_command.h"
#include "strellix/app/start_at.h"
#include "strellix/platform/civil_time.h"
#include "strellix/platform/program_version.h"
#include "strellix/terminal/talvolink_terminal_link.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A console that goes away (`strellix-headless | head`) must not end the program before
    // its run is stopped and first-trans-id is saved; the lines are then lost, nothing else.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    strellix::InitConsoleText();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && args.front() == "merge") {
        return strellix::RunMergeCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    strellix::HeadlessOptions options;
    std::string error;
    if (!strellix::ParseHeadlessOptions(args, options, error)) {
        strellix::ConsoleLine(stderr, "strellix-headless: " + error);
        std::fputs(strellix::HeadlessUsage().c_str(), stderr);
        return strellix::kExitBadArguments;
    }
    if (options.help) {
        std::fputs(strellix::HeadlessUsage().c_str(), stdout);
        return strellix::kExitCompleted;
    }
    if (options.version) {
        std::printf("strellix-headless %s\n", strellix::ProgramVersion());
        return strellix::kExitCompleted;
    }
    if (options.startAt) {
        // Checked against the clock before anything is touched: a moment past or too far
        // ahead is a bad command line.
        if (!strellix::CheckStartMoment(*options.startAt, strellix::platform::UtcNowUs(),
                                        strellix::platform::LocalTodayAtUtcUs, options.startAtUtcUs,
                                        error)) {
            strellix::ConsoleLine(stderr, "strellix-headless: " + error);
            return strellix::kExitBadArguments;
        }
    }
    return strellix::RunHeadless(options, strellix::TalvolinkLink());
}
