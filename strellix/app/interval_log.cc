/*
 * Writes histograms to a text log in the HdrHistogram interval format, one tagged line each. Open
 * writes the header; each Write then encodes the counts, deflates them, turns the bytes into
 * Base64 and appends the line; Close ends the file. A failed Write does not stop the log: it sets
 * failed_, and the caller learns of it only from Close.
 */
#include "strellix/app/interval_log.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "strellix/measure/latency_histogram.h"

namespace strellix {

namespace {

constexpr uint32_t kEncodingCookie = 0x1c849313;    // V2, uncompressed
constexpr uint32_t kCompressedCookie = 0x1c849314;  // V2, compressed
// Readers rebuild the bucket boundaries from these three header values, so they must describe the
// layout HistogramCounts uses; a change on one side alone would shift decoded values.
constexpr int32_t kSignificantDigits = 2;
constexpr int64_t kLowestValue = 1;
constexpr int64_t kHighestValue = 4294967295;  // 2^32 - 1: the layout's counters, no more

void PutBig32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void PutBig64(std::string& out, uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// ZigZag, then 7 bits a byte with the high bit set while more follow; the ninth byte
// carries the last 8 bits.
void PutZigZag(std::string& out, int64_t value) {
    // Small magnitudes of either sign become small codes: 3 gives 6 and -3 gives 5. The right
    // shift spreads the sign over all 64 bits.
    uint64_t u = (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
    // For example 300 becomes 600, written as 0xD8 0x04. Eight rounds use up 56 bits, which leaves
    // exactly 8 for the ninth byte.
    for (int i = 0; i < 8; ++i) {
        if (u < 0x80) {
            out += static_cast<char>(u);
            return;
        }
        out += static_cast<char>((u & 0x7F) | 0x80);
        u >>= 7;
    }
    out += static_cast<char>(u);
}

std::string Uncompressed(const HistogramCounts& h) {
    std::string payload;
    // Buckets after the last used one are not written. An empty histogram keeps -1, so its payload
    // is empty and only the 40-byte header remains.
    int last = -1;
    for (int i = 0; i < HistogramCounts::kBucketCount; ++i) {
        if (h.BucketCount(i) != 0) last = i;
    }
    for (int i = 0; i <= last;) {
        const uint64_t n = h.BucketCount(i);
        if (n != 0) {
            PutZigZag(payload, static_cast<int64_t>(n));
            ++i;
            continue;
        }
        // Counts are positive, so a negative number can stand for a run of empty buckets: 5, 0, 0,
        // 0, 2 is written as 5, -3, 2. A lone zero stays 0.
        int zeros = 0;
        while (i <= last && h.BucketCount(i) == 0) {
            ++zeros;
            ++i;
        }
        PutZigZag(payload, zeros > 1 ? -zeros : 0);
    }
    std::string out;
    PutBig32(out, kEncodingCookie);
    PutBig32(out, static_cast<uint32_t>(payload.size()));
    PutBig32(out, 0);  // normalizing index offset
    PutBig32(out, kSignificantDigits);
    PutBig64(out, kLowestValue);
    PutBig64(out, kHighestValue);
    const double ratio = 1.0;
    uint64_t ratioBits;
    std::memcpy(&ratioBits, &ratio, sizeof ratioBits);
    PutBig64(out, ratioBits);
    return out + payload;
}

}  // namespace

std::string CompressedHistogram(const HistogramCounts& histogram) {
    const std::string raw = Uncompressed(histogram);
    // The worst-case size means compress cannot run out of room. It then overwrites size with the
    // real length, and only that many bytes are appended below.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> deflated(size);
    // compress() writes a zlib stream (header, deflate, checksum), as the readers expect.
    if (compress(deflated.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK) {
        // Empty means failure, which Write tests for; a success has at least its 8 header bytes.
        return std::string();
    }
    std::string out;
    PutBig32(out, kCompressedCookie);
    PutBig32(out, static_cast<uint32_t>(size));
    out.append(reinterpret_cast<const char*>(deflated.data()), size);
    return out;
}

std::string Base64(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t keep bytes above 0x7F from being sign-extended into the
        // neighbouring bits where char is signed.
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 |
                           static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and "==", two give three and "=": "A" becomes "QQ==".
    if (i < bytes.size()) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

IntervalLogWriter::~IntervalLogWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool IntervalLogWriter::Open(const std::string& path, int64_t startUtcUs,
                             const std::string& comment, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    path_ = path;
    const double start = static_cast<double>(startUtcUs) / 1e6;
    const std::time_t seconds = static_cast<std::time_t>(startUtcUs / 1000000);
    char date[64] = "";
    if (const std::tm* utc = std::gmtime(&seconds)) {
        std::strftime(date, sizeof date, "%a %b %d %H:%M:%S UTC %Y", utc);
    }
    std::fprintf(file_, "#%s\n", comment.c_str());
    std::fprintf(file_, "#[Histogram log format version 1.3]\n");
    std::fprintf(file_, "#[StartTime: %.3f (seconds since epoch), %s]\n", start, date);
    // Readers add this base to the line timestamps, so fromS in Write counts seconds from
    // startUtcUs.
    std::fprintf(file_, "#[BaseTime: %.3f (seconds since epoch)]\n", start);
    std::fprintf(file_,
                 "\"StartTimestamp\",\"Interval_Length\",\"Interval_Max\","
                 "\"Interval_Compressed_Histogram\"\n");
    return true;
}

void IntervalLogWriter::Write(const std::string& tag, double fromS, double lengthS,
                              const HistogramCounts& histogram) {
    if (file_ == nullptr) return;
    const std::string compressed = CompressedHistogram(histogram);
    if (compressed.empty()) {
        failed_ = true;
        return;
    }
    // Only the printed maximum is divided by 1000, 2500 giving 2.500; the encoded histogram keeps
    // its recorded unit. The tag is written as it is, so it must hold no comma or line break.
    if (std::fprintf(file_, "Tag=%s,%.3f,%.3f,%.3f,%s\n", tag.c_str(), fromS, lengthS,
                     static_cast<double>(histogram.Max()) / 1000.0,
                     Base64(compressed).c_str()) < 0) {
        failed_ = true;
    }
}

bool IntervalLogWriter::Close(std::string& error) {
    if (file_ == nullptr) return true;
    // Closing flushes buffered output, so a full disk may show only here. Clearing file_ keeps the
    // destructor from closing it again.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || failed_) {
        error = "cannot write '" + path_ + "'";
        return false;
    }
    return true;
}

}  // namespace strellix
