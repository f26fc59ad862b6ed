#include "strellix/settings/trans_sender.h"

#include <mutex>

namespace {

std::mutex senderMutex;
std::shared_ptr<CTransSender> sender;  // guarded by senderMutex

}  // namespace

std::shared_ptr<CTransSender> CurrentSender() {
    std::lock_guard<std::mutex> lock(senderMutex);
    if (!sender) sender = std::make_shared<CTransSender>();
    return sender;
}

std::shared_ptr<CTransSender> ReplaceSender() {
    auto fresh = std::make_shared<CTransSender>();
    std::lock_guard<std::mutex> lock(senderMutex);
    sender = fresh;
    return fresh;
}
