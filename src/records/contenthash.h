#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

// The hash that stamps a record file's bytes: XXH3 with 128 bits. It is not cryptographic
// and need not be: it tells our own last read or write apart from a file changed since,
// not from a file made to collide. At 128 bits an accidental match is out of reach, and it
// runs at memory speed, so it is taken on the bytes a read passes over anyway.
namespace kvitor {

struct HashDigest {
    quint64 low = 0;
    quint64 high = 0;
    friend bool operator==(const HashDigest&, const HashDigest&) = default;
};

// A hash fed piece by piece in file order; a copy goes on independently, so the hash of
// a file and of the same file with a line appended share the work on the common bytes.
// A hash moved from may only be assigned to or destroyed.
class ContentHash {
public:
    ContentHash();
    ContentHash(const ContentHash& other);
    ContentHash& operator=(const ContentHash& other);
    ContentHash(ContentHash&&) noexcept;
    ContentHash& operator=(ContentHash&&) noexcept;
    ~ContentHash();

    void add(QByteArrayView bytes);
    // The hash of everything added so far; more may be added after.
    HashDigest digest() const;

    // The hash of bytes held in memory.
    static HashDigest of(QByteArrayView bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kvitor
