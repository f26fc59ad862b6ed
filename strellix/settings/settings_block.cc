/*
 * Holds the starting values of the settings. The constructor calls Reset, so a block has usable
 * values before any load. Each store is atomic by itself, so a thread reading during Reset may see
 * old and new values mixed.
 */
#include "strellix/settings/settings_block.h"

namespace strellix {

void SettingsBlock::Reset() {
    appTitle = "Strellix";
    transPerSecond = 50;
    transThreshold = 100;
    calcOrdersStat = true;
    sendNewOrder = true;
    killOrders = true;
    writeLog = false;
    writeOrdersToLog = false;
    writeTransactionsToLog = false;
    writeToErrorLog = false;
    statLogTimeout = 1;
    maxStatLogTimeout = 1;
    sendTransApproach = 1;
    transCountIncrement = 0;
    transCountIncrementInterval = 0;
    timeShift = 0;
    normalRangeShiftLeft = 11;
    normalRangeShiftRight = -11;
    maxTransCountIncrementInterval = 1;
    maxLimit = 50;
    ignoreOrdersOnRestart = 1;
    maxDuration = 60;
    cancelOrdersAfterMax = true;
    maxOrdersQueue = kDefaultMaxOrdersQueue;
    killOrderPercent = 0.0;
    // The integer value of Pacing::kBurst.
    pacing = 0;
    writeResults = false;
    nextTransId = 1;
}

}  // namespace strellix
