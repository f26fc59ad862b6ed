// Operator texts of the load engine, in code page 1251.
#ifndef STRELLIX_ENGINE_ENGINE_TEXTS_H_
#define STRELLIX_ENGINE_ENGINE_TEXTS_H_

namespace strellix {

namespace engine_texts {

// "Терминал TALVO не подключен к серверу"
inline constexpr char kTerminalOffline[] =
    "\xD2\xE5\xF0\xEC\xE8\xED\xE0\xEB TALVO \xED\xE5 \xEF\xEE\xE4\xEA\xEB\xFE\xF7\xE5\xED \xEA "
    "\xF1\xE5\xF0\xE2\xE5\xF0\xF3";

// "Не могу открыть для записи файл transactions.log"
inline constexpr char kCannotOpenTransactionsLog[] =
    "\xCD\xE5 \xEC\xEE\xE3\xF3 \xEE\xF2\xEA\xF0\xFB\xF2\xFC \xE4\xEB\xFF \xE7\xE0\xEF\xE8\xF1\xE8 "
    "\xF4\xE0\xE9\xEB transactions.log";

// "Поток отправки не завершился за %d мс после остановки и оставлен: вызов библиотеки
// терминала не вернул управление." (one %d: the wait in milliseconds)
inline constexpr char kWorkerAbandonedFormat[] =
    "\xCF\xEE\xF2\xEE\xEA \xEE\xF2\xEF\xF0\xE0\xE2\xEA\xE8 \xED\xE5 \xE7\xE0\xE2\xE5\xF0\xF8\xE8"
    "\xEB\xF1\xFF \xE7\xE0 %d \xEC\xF1 \xEF\xEE\xF1\xEB\xE5 \xEE\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8 "
    "\xE8 \xEE\xF1\xF2\xE0\xE2\xEB\xE5\xED: \xE2\xFB\xE7\xEE\xE2 \xE1\xE8\xE1\xEB\xE8\xEE\xF2\xE5"
    "\xEA\xE8 \xF2\xE5\xF0\xEC\xE8\xED\xE0\xEB\xE0 \xED\xE5 \xE2\xE5\xF0\xED\xF3\xEB "
    "\xF3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xE5.";

// "Ошибка": caption of Start's message box.
inline constexpr char kErrorCaptionRussian[] = "\xCE\xF8\xE8\xE1\xEA\xE0";
// Caption of the worker's message box.
inline constexpr char kErrorCaption[] = "Error";

}  // namespace engine_texts

}  // namespace strellix

#endif  // STRELLIX_ENGINE_ENGINE_TEXTS_H_
