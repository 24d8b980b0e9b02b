/*
 * Computes a 128-bit XXH3 hash, either piece by piece through a held state or in one call with
 * of(). The constructor resets the state, add() feeds it, and digest() reads it without ending it.
 */
#include "records/contenthash.h"

// Header only: nothing to link, on Linux and in the Windows cross build alike.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace kvitor {

struct ContentHash::State {
    XXH3_state_t state;
};

ContentHash::ContentHash()
    : m_state(std::make_unique<State>()) {
    XXH3_128bits_reset(&m_state->state);
}

// The whole running state is copied, so both hashes continue from the same bytes without sharing
// anything.
ContentHash::ContentHash(const ContentHash& other)
    : m_state(std::make_unique<State>()) {
    XXH3_copyState(&m_state->state, &other.m_state->state);
}

ContentHash& ContentHash::operator=(const ContentHash& other) {
    if (this == &other)
        return *this;
    // A hash that was moved from has no state, so it gets a new one before the copy.
    if (!m_state)
        m_state = std::make_unique<State>();
    XXH3_copyState(&m_state->state, &other.m_state->state);
    return *this;
}

ContentHash::ContentHash(ContentHash&&) noexcept = default;
ContentHash& ContentHash::operator=(ContentHash&&) noexcept = default;
// Defaulted here rather than in the header because unique_ptr needs the complete State to delete
// it.
ContentHash::~ContentHash() = default;

void ContentHash::add(QByteArrayView bytes) {
    if (!bytes.isEmpty())
        XXH3_128bits_update(&m_state->state, bytes.data(), static_cast<size_t>(bytes.size()));
}

HashDigest ContentHash::digest() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(&m_state->state);
    return {hash.low64, hash.high64};
}

HashDigest ContentHash::of(QByteArrayView bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), static_cast<size_t>(bytes.size()));
    return {hash.low64, hash.high64};
}

} // namespace kvitor
