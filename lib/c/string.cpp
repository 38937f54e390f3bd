// The C routines that libfdt, the UEFI stub and the compiler call. They run with the MMU off as
// well, where a misaligned access aborts.
#include <cstddef>
#include <cstdint>

namespace {

using byte = unsigned char;
using word [[gnu::may_alias]] = uint32_t;

} // namespace

extern "C" {

void* memcpy(void* to, const void* from, size_t size) {
    auto* out = static_cast<byte*>(to);
    const auto* in = static_cast<const byte*>(from);
    const byte* const end = in + size;

    // Whole pages of a RAM disk come through here.
    if ((reinterpret_cast<uintptr_t>(to) | reinterpret_cast<uintptr_t>(from)) % sizeof(word) == 0) {
        for (; size >= sizeof(word); size -= sizeof(word)) {
            *reinterpret_cast<word*>(out) = *reinterpret_cast<const word*>(in);
            out += sizeof(word);
            in += sizeof(word);
        }
    }
    while (in != end) {
        *out++ = *in++;
    }
    return to;
}

void* memmove(void* to, const void* from, size_t size) {
    if (to <= from) {
        return memcpy(to, from, size); // Ours copies upwards, so this overlap is safe.
    }
    while (size-- != 0) {
        static_cast<byte*>(to)[size] = static_cast<const byte*>(from)[size];
    }
    return to;
}

void* memset(void* to, int value, size_t size) {
    for (auto* out = static_cast<byte*>(to); size != 0; --size) {
        *out++ = static_cast<byte>(value);
    }
    return to;
}

int memcmp(const void* left, const void* right, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const int difference =
            static_cast<const byte*>(left)[i] - static_cast<const byte*>(right)[i];
        if (difference != 0) {
            return difference;
        }
    }
    return 0;
}

void* memchr(const void* from, int value, size_t size) {
    for (const auto* in = static_cast<const byte*>(from); size != 0; --size, ++in) {
        if (*in == static_cast<byte>(value)) {
            return const_cast<byte*>(in);
        }
    }
    return nullptr;
}

size_t strnlen(const char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') {
        ++length;
    }
    return length;
}

size_t strlen(const char* text) {
    return strnlen(text, SIZE_MAX);
}

int strncmp(const char* left, const char* right, size_t limit) {
    const size_t length = strnlen(left, limit);
    return memcmp(left, right, length < limit ? length + 1 : limit); // Ours stops at a difference.
}

int strcmp(const char* left, const char* right) {
    return strncmp(left, right, SIZE_MAX);
}

char* strrchr(const char* text, int value) {
    const char* last = nullptr;
    do {
        if (*text == static_cast<char>(value)) {
            last = text;
        }
    } while (*text++ != '\0');
    return const_cast<char*>(last);
}

char* strstr(const char* text, const char* part) {
    const size_t length = strlen(part);
    for (; strncmp(part, text, length) != 0; ++text) {
        if (*text == '\0') {
            return nullptr;
        }
    }
    return const_cast<char*>(text);
}
}
