/*
 * Builds BSON bytes by hand through chained calls that append to one shared buffer. Each typed
 * method writes a type byte and a zero-terminated name, then its value, if it has one. The length
 * prefix and closing zero are added only when a document is requested, so the builder can be read
 * and then extended. Elements keep call order, and duplicate names are not checked.
 */
#pragma once
// BSON documents written byte by byte, to state what a save file holds without the game's own encoder.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::test {

class BsonBuilder {
public:
    BsonBuilder& Int32(std::string_view key, int32_t v) {
        Key(0x10, key);
        Le(static_cast<uint32_t>(v), 4);
        return *this;
    }
    BsonBuilder& Int64(std::string_view key, int64_t v) {
        Key(0x12, key);
        Le(static_cast<uint64_t>(v), 8);
        return *this;
    }
    BsonBuilder& Bool(std::string_view key, bool v) {
        Key(0x08, key);
        body_ += v ? '\x01' : '\x00';
        return *this;
    }
    BsonBuilder& Null(std::string_view key) {
        Key(0x0A, key);
        return *this;
    }
    BsonBuilder& String(std::string_view key, std::string_view v) {
        Key(0x02, key);
        // The length counts the terminating zero but not itself: "abc" stores 4.
        Le(v.size() + 1, 4);
        body_ += v;
        body_ += '\0';
        return *this;
    }
    // An array is a nested document keyed "0", "1" and so on; an empty list gives a five-byte
    // document.
    BsonBuilder& Bools(std::string_view key, const std::vector<bool>& list) {
        BsonBuilder array;
        for (size_t i = 0; i < list.size(); ++i) array.Bool(std::to_string(i), list[i]);
        Key(0x04, key);
        body_ += array.Document();
        return *this;
    }
    BsonBuilder& OptionalBools(std::string_view key, const std::optional<std::vector<bool>>& list) {
        return list ? Bools(key, *list) : Null(key);
    }

    /// Size, elements, terminating zero.
    std::string Document() const { return Frame(body_); }

    /// The document as the game seals it: a last int32 element "checksum" holding the CRC-32 of every
    /// byte before that element.
    std::string Sealed() const {
        // Works on a copy, so the checksum element never enters the builder itself.
        std::string body = body_;
        body += '\x10';
        body.append("checksum", sizeof("checksum"));  // with its terminating zero
        body.append(4, '\0');
        std::string doc = Frame(body);
        // The tail is 15 bytes: type 1, name 9, value 4, closing zero 1. The CRC therefore covers
        // the size prefix, which must already count the checksum element.
        size_t covered = doc.size() - 15;
        uint32_t crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(doc.data()), static_cast<uInt>(covered)));
        for (int i = 0; i < 4; ++i) doc[doc.size() - 5 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
        return doc;
    }

private:
    void Key(char type, std::string_view key) {
        body_ += type;
        body_ += key;
        body_ += '\0';
    }
    // Little-endian whatever the host order: 300 in 4 bytes gives 2C 01 00 00.
    void Le(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) body_ += static_cast<char>((v >> (8 * i)) & 0xff);
    }
    static std::string Frame(const std::string& body) {
        std::string doc;
        // The size includes its own 4 bytes and the closing zero, so an empty body gives 5.
        uint32_t size = static_cast<uint32_t>(4 + body.size() + 1);
        for (int i = 0; i < 4; ++i) doc += static_cast<char>((size >> (8 * i)) & 0xff);
        doc.append(body);
        doc += '\0';
        return doc;
    }

    std::string body_;
};

}  // namespace qb::test
