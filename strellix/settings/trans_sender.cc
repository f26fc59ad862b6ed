/*
 * Guards the current sender's pointer with a lock; a thread holding the earlier pointer keeps that
 * object alive after Replace installs another.
 */
#include "strellix/settings/trans_sender.h"

namespace strellix {

SenderSlot::SenderSlot() : sender_(std::make_shared<TransSender>()) {}

std::shared_ptr<TransSender> SenderSlot::Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sender_;
}

std::shared_ptr<TransSender> SenderSlot::Replace() {
    auto fresh = std::make_shared<TransSender>();
    std::lock_guard<std::mutex> lock(mutex_);
    sender_ = fresh;
    return fresh;
}

}  // namespace strellix
