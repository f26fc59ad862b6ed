#include "strellix/engine/run_context.h"

#include "strellix/terminal/terminal_link.h"

namespace strellix {

RunContext::RunContext(DialogModel& model, TerminalLink& link, uint64_t memoryLimitBytes)
    : model(model),
      link(link),
      budget(memoryLimitBytes),
      log("transactions.log", "trans_reply_search.log", Clock()),
      statistics(Stopwatch(), &budget, Clock()),
      registry(&budget),
      journal(model, Clock()),
      replies(registry, statistics, log, settings) {}

RunContext::~RunContext() {
    int32_t extendedErrorCode = 0;
    char message[256];
    link.SetTransactionsReplyCallback(nullptr, nullptr, &extendedErrorCode, message,
                                      sizeof message);
    // Clears the order feed that RunControl::Start may have opened with this context's reply
    // handler.
    link.StartOrders(nullptr, nullptr);
}

}  // namespace strellix
