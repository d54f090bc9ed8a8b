#include "server/StateTextPatch.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// Deeper than any state.
constexpr int MaxDepth = 16;

struct TSpan {
    const char* Begin = nullptr;
    const char* End = nullptr;
    qsizetype Size() const { return End - Begin; }
    bool operator==(const TSpan& o) const {
        return Size() == o.Size() && std::equal(Begin, End, o.Begin);
    }
    QByteArrayView View() const { return {Begin, Size()}; }
    // Appended by pointer and size: QByteArray's append of a view inserts,
    // which costs several times as much.
    void AppendTo(QByteArray& out) const { out.append(Begin, Size()); }
};

struct TMember {
    TSpan Key; // with its quotes
    TSpan Value;
};

// What a character is to the scanner: nothing, the quote of a text, or an
// opening or closing bracket.
enum TKind : unsigned char { Plain, Quote, Open, Close };
constexpr std::array<TKind, 256> Kinds = [] {
    std::array<TKind, 256> k{};
    k[uchar('"')] = Quote;
    k[uchar('{')] = k[uchar('[')] = Open;
    k[uchar('}')] = k[uchar(']')] = Close;
    return k;
}();

// The end of the text whose opening quote is at p; null when there is none.
const char* EndOfText(const char* p, const char* end) {
    for (const char* from = p + 1; from < end;) {
        const auto* quote =
            static_cast<const char*>(std::memchr(from, '"', std::size_t(end - from)));
        if (!quote) return nullptr;
        // Escaped when an odd number of backslashes stands before it.
        const char* b = quote;
        while (b > from && b[-1] == '\\')
            --b;
        if ((quote - b) % 2 == 0) return quote + 1;
        from = quote + 1;
    }
    return nullptr;
}

// The end of the value that begins at p; null when the text ends first.
const char* SkipValue(const char* p, const char* end) {
    if (p >= end) return nullptr;
    if (*p == '"') return EndOfText(p, end);
    if (Kinds[uchar(*p)] == Open) {
        int depth = 0;
        for (; p < end; ++p) {
            switch (Kinds[uchar(*p)]) {
            case Plain:
                break;
            case Quote:
                p = EndOfText(p, end);
                if (!p) return nullptr;
                --p;
                break;
            case Open:
                ++depth;
                break;
            case Close:
                if (--depth == 0) return p + 1;
                break;
            }
        }
        return nullptr;
    }
    while (p < end && *p != ',' && *p != '}' && *p != ']')
        ++p;
    return p;
}

// The items of a list or the members of an object (keyed true).
bool Split(TSpan span, bool keyed, std::vector<TMember>& out) {
    out.clear();
    const char* p = span.Begin + 1;
    const char* end = span.End - 1;
    if (p == end) return true;
    for (;;) {
        TMember m;
        if (keyed) {
            const char* keyEnd = SkipValue(p, end);
            if (!keyEnd || *p != '"' || keyEnd >= end || *keyEnd != ':') return false;
            m.Key = {p, keyEnd};
            p = keyEnd + 1;
        }
        const char* valueEnd = SkipValue(p, end);
        if (!valueEnd || valueEnd == p) return false;
        m.Value = {p, valueEnd};
        out.push_back(m);
        if (valueEnd == end) return true;
        if (*valueEnd != ',') return false;
        p = valueEnd + 1;
    }
}

bool Diff(TSpan before, TSpan after, QByteArray& out, int depth);

// The lists Split fills, two for each depth, kept from call to call: a
// change makes one patch for every seat, and these allocations were most of
// its cost.
std::vector<TMember>& Members(int depth, int which) {
    thread_local std::vector<TMember> lists[2 * (MaxDepth + 2)];
    return lists[2 * depth + which];
}

bool DiffObject(TSpan before, TSpan after, QByteArray& out, int depth) {
    std::vector<TMember>& was = Members(depth, 0);
    std::vector<TMember>& is = Members(depth, 1);
    if (!Split(before, true, was) || !Split(after, true, is)) return false;
    out.append('{');
    bool first = true;
    const auto key = [&](TSpan k) {
        if (!first) out.append(',');
        first = false;
        k.AppendTo(out);
        out.append(':');
    };
    // Both in the order of their keys, as written: each key is looked for
    // from where the last one was found.
    std::size_t from = 0;
    for (const TMember& m : is) {
        if (m.Value.View() == "null") return false;
        const TMember* old = nullptr;
        for (std::size_t k = 0; k < was.size() && !old; ++k) {
            const TMember& w = was[(from + k) % was.size()];
            if (w.Key == m.Key) {
                old = &w;
                from = (from + k + 1) % was.size();
            }
        }
        if (!old) {
            key(m.Key);
            m.Value.AppendTo(out);
        } else if (!(old->Value == m.Value)) {
            key(m.Key);
            if (!Diff(old->Value, m.Value, out, depth + 1)) return false;
        }
    }
    for (const TMember& w : was) {
        bool kept = false;
        for (const TMember& m : is)
            kept = kept || m.Key == w.Key;
        if (!kept) {
            key(w.Key);
            out.append("null");
        }
    }
    out.append('}');
    return true;
}

// As StatePatch's: appended items as "+", items changed in place by their
// position, or alike as "*", whichever is shorter than the whole list.
bool DiffArray(TSpan before, TSpan after, QByteArray& out, int depth) {
    std::vector<TMember>& was = Members(depth, 0);
    std::vector<TMember>& is = Members(depth, 1);
    if (!Split(before, false, was) || !Split(after, false, is)) return false;
    std::size_t same = 0;
    while (same < was.size() && same < is.size() && was[same].Value == is[same].Value)
        ++same;
    QByteArray shorter;
    if (same == was.size()) {
        shorter = "{\"+\":[";
        for (std::size_t i = same; i < is.size(); ++i) {
            if (i > same) shorter.append(',');
            is[i].Value.AppendTo(shorter);
        }
        shorter.append("]}");
    } else if (was.size() == is.size()) {
        std::vector<QByteArray> changes(is.size());
        bool alike = same == 0;
        bool fits = true;
        for (std::size_t i = same; i < is.size() && fits; ++i) {
            if (was[i].Value == is[i].Value) {
                alike = false;
                continue;
            }
            fits = Diff(was[i].Value, is[i].Value, changes[i], depth + 1);
            alike = alike && changes[i] == changes[0];
        }
        if (fits && alike && is.size() > 1) {
            shorter = "{\"*\":" + changes[0] + "}";
        } else if (fits) {
            shorter = "{";
            for (std::size_t i = same; i < is.size(); ++i) {
                if (changes[i].isEmpty()) continue;
                if (shorter.size() > 1) shorter.append(',');
                shorter.append('"').append(QByteArray::number(qulonglong(i))).append("\":");
                shorter.append(changes[i]);
            }
            shorter.append('}');
        }
    }
    if (!shorter.isEmpty() && shorter.size() < after.Size())
        out.append(shorter);
    else
        after.AppendTo(out);
    return true;
}

bool Diff(TSpan before, TSpan after, QByteArray& out, int depth) {
    if (depth >= MaxDepth || after.Size() == 0 || before.Size() == 0) return false;
    const char b = *before.Begin, a = *after.Begin;
    if (after.View() == "null") return false;
    if (b == '{' && a == '{') return DiffObject(before, after, out, depth);
    if (b == '[' && a == '[') return DiffArray(before, after, out, depth);
    // An object in place of a list would read as changes of its items.
    if (b == '[' && a == '{') return false;
    after.AppendTo(out);
    return true;
}

} // namespace

bool StateTextPatch(QByteArrayView before, QByteArrayView after, QByteArray& members) {
    members.clear();
    const TSpan b{before.data(), before.data() + before.size()};
    const TSpan a{after.data(), after.data() + after.size()};
    if (b.Size() < 2 || a.Size() < 2 || *b.Begin != '{' || *a.Begin != '{' || b.End[-1] != '}' ||
        a.End[-1] != '}')
        return false;
    QByteArray patch;
    patch.reserve(256);
    if (!DiffObject(b, a, patch, 0)) return false;
    members = patch.mid(1, patch.size() - 2);
    return true;
}
