#include "strellix/settings/trans_sender.h"

SenderSlot::SenderSlot() : sender_(std::make_shared<CTransSender>()) {}

std::shared_ptr<CTransSender> SenderSlot::Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sender_;
}

std::shared_ptr<CTransSender> SenderSlot::Replace() {
    auto fresh = std::make_shared<CTransSender>();
    std::lock_guard<std::mutex> lock(mutex_);
    sender_ = fresh;
    return fresh;
}
