#pragma once

#include <QtCore/qhashfunctions.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The object type of Json: members in one vector in insertion order, as
// nlohmann's own ordered map keeps them, found through a hash index of their
// positions instead of a search from the front. An object of a few members
// has no index (a scan of them is as quick); a larger one finds, adds and
// replaces a member in constant time, so an object of many keys parses in
// linear time. Removing a member moves the later ones up and rebuilds the
// index, as rare in documents as it is cheap for small objects.
//
// The index hashes a key's bytes with a seed drawn at random once per process
// (Qt's global hash seed), so keys cannot be prepared elsewhere to share a
// slot: with an unkeyed hash, an outside document of keys chosen to collide
// would make every insert walk one long cluster and the parse quadratic.
//
// basic_json hands it a comparator, which it does not use, and calls only the
// members below besides the vector's reading ones; the vector's own inserting
// members must not be called directly, as they would bypass the index. A
// member is found by any text (a literal, a view) without a key being made of it.
//
// A member's key is not const, unlike a std::map's: with a const key a member
// cannot be moved, so every growth of the vector would copy each member and
// its whole value. Nothing outside this class changes a key: basic_json hands
// keys out as const references only.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class InsertionOrderedMap
    : public std::vector<std::pair<Key, T>,
                         typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>> {
  public:
    using Container =
        std::vector<std::pair<Key, T>, typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>>;
    using key_type = Key;
    using mapped_type = T;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    // basic_json looks for one; a transparent one lets it hand a literal or a view
    // straight to the lookups below.
    using key_compare = std::equal_to<>;
    // What a lookup takes: a view of the key's characters.
    using KeyView = std::basic_string_view<typename Key::value_type, typename Key::traits_type>;

    InsertionOrderedMap() = default;
    template <class It> InsertionOrderedMap(It first, It last) : Container(first, last) { reindex(); }
    InsertionOrderedMap(std::initializer_list<value_type> init) : Container(init) { reindex(); }

    iterator find(KeyView key) {
        const size_type at = position(key);
        return at == npos ? this->end() : this->begin() + at;
    }
    const_iterator find(KeyView key) const {
        const size_type at = position(key);
        return at == npos ? this->end() : this->begin() + at;
    }
    size_type count(KeyView key) const { return position(key) == npos ? 0 : 1; }

    T& at(KeyView key) {
        const size_type at = position(key);
        if (at == npos)
            throw std::out_of_range("key not found");
        return (*this)[at].second;
    }
    const T& at(KeyView key) const {
        const size_type at = position(key);
        if (at == npos)
            throw std::out_of_range("key not found");
        return (*this)[at].second;
    }
    T& operator[](const Key& key) { return emplace(key, T{}).first->second; }
    const T& operator[](KeyView key) const { return at(key); }
    using Container::operator[];

    // Adds the member unless one of that key exists (which is returned, unchanged).
    std::pair<iterator, bool> emplace(const Key& key, T&& value) {
        return add(key, key, std::move(value));
    }
    // The same for a key given as other text: a key is made only for a new member.
    template <class Text, class = std::enable_if_t<!std::is_same_v<std::decay_t<Text>, Key> &&
                                                   std::is_convertible_v<const Text&, KeyView>>>
    std::pair<iterator, bool> emplace(const Text& text, T&& value) {
        const KeyView key(text);
        return add(key, key, std::move(value));
    }
    std::pair<iterator, bool> insert(value_type&& member) {
        return emplace(member.first, std::move(member.second));
    }
    std::pair<iterator, bool> insert(const value_type& member) {
        return add(member.first, member);
    }
    template <class InputIt,
              class = std::enable_if_t<std::is_convertible_v<
                  typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first)
            insert(*first);
    }

    size_type erase(KeyView key) {
        const size_type at = position(key);
        if (at == npos)
            return 0;
        erase(this->begin() + at);
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        if (first == last)
            return first;
        const iterator next = Container::erase(first, last);
        const auto offset = std::distance(this->begin(), next);
        reindex();
        return this->begin() + offset;
    }
    void clear() noexcept {
        Container::clear();
        m_slots.clear();
    }

    // A hint to the processor, which changes and reads nothing: start bringing
    // the members and their index into the cache, for members to be looked up
    // soon. Only the first kibibyte of each is asked for: a large object is not
    // read whole by a few look-ups.
    void prefetch() const {
        prefetchBytes(this->data(), this->size() * sizeof(value_type));
        prefetchBytes(m_slots.data(), m_slots.size() * sizeof(std::uint32_t));
    }

  private:
    static constexpr size_type npos = size_type(-1);
    // Up to this many members, a scan finds a key; beyond, the index does.
    static constexpr size_type scanned = 8;

    // Where a key is: the position of its member, or npos and the free slot of
    // the index where a new member of that key goes (any slot without an index).
    struct Spot {
        size_type at;
        std::size_t slot;
    };

    Spot locate(KeyView key) const {
        if (m_slots.empty()) {
            for (size_type at = 0; at < this->size(); ++at) {
                if ((*this)[at].first == key)
                    return {at, 0};
            }
            return {npos, 0};
        }
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t entry = m_slots[slot];
            if (entry == 0)
                return {npos, slot};
            if ((*this)[entry - 1].first == key)
                return {entry - 1, slot};
        }
    }

    size_type position(KeyView key) const { return locate(key).at; }

    static void prefetchBytes(const void* from, std::size_t size) {
        const char* const begin = static_cast<const char*>(from);
        const char* const end = begin + std::min<std::size_t>(size, 1024);
        for (const char* line = begin; line < end; line += 64)
            __builtin_prefetch(line);
    }

    // The key's bytes hashed with the process's seed, the same for every map
    // for as long as the process runs (read once: a later change of Qt's
    // global seed must not move the members of a map that already exists).
    static std::size_t hashOf(KeyView key) {
        static const std::size_t seed = QHashSeed::globalSeed();
        return qHashBits(key.data(), key.size() * sizeof(typename KeyView::value_type), seed);
    }

    // Adds the member made of `member` (what makes a key and a value), unless
    // there is one of `key`: one search finds the member or the slot the new
    // one takes, and the member is made, in place, only when it is new.
    template <class... Member> std::pair<iterator, bool> add(KeyView key, Member&&... member) {
        const Spot spot = locate(key);
        if (spot.at != npos)
            return {this->begin() + spot.at, false};
        Container::emplace_back(std::forward<Member>(member)...);
        if (m_slots.empty() ? this->size() > scanned : this->size() * 2 > m_slots.size())
            reindex();
        else if (!m_slots.empty())
            m_slots[spot.slot] = std::uint32_t(this->size());
        return {std::prev(this->end()), true};
    }

    void reindex() {
        m_slots.clear();
        if (this->size() <= scanned)
            return;
        std::size_t capacity = 32;
        while (capacity < this->size() * 2)
            capacity *= 2;
        m_slots.assign(capacity, 0);
        for (size_type at = 0; at < this->size(); ++at)
            place(at);
    }

    // Indexes the member at `at`, unless an earlier member has its key (that one is found).
    void place(size_type at) {
        const KeyView key = (*this)[at].first;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t& entry = m_slots[slot];
            if (entry == 0) {
                entry = std::uint32_t(at + 1);
                return;
            }
            if ((*this)[entry - 1].first == key)
                return;
        }
    }

    // Open addressing, at most half full: each entry is 0 (free) or a member's position + 1.
    // Empty while the object has no more than `scanned` members.
    std::vector<std::uint32_t> m_slots;
};
