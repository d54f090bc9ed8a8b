#include "StateTextPatch.h"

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
};

struct TMember {
    TSpan Key; // with its quotes
    TSpan Value;
};

// The end of the value that begins at p; null when the text ends first.
const char* SkipValue(const char* p, const char* end) {
    if (p >= end) return nullptr;
    if (*p == '"') {
        for (++p; p < end; ++p) {
            if (*p == '\\')
                ++p;
            else if (*p == '"')
                return p + 1;
        }
        return nullptr;
    }
    if (*p == '{' || *p == '[') {
        int depth = 0;
        bool text = false;
        for (; p < end; ++p) {
            const char c = *p;
            if (text) {
                if (c == '\\')
                    ++p;
                else if (c == '"')
                    text = false;
            } else if (c == '"') {
                text = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return p + 1;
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

bool DiffObject(TSpan before, TSpan after, QByteArray& out, int depth) {
    std::vector<TMember> was, is;
    if (!Split(before, true, was) || !Split(after, true, is)) return false;
    out.append('{');
    bool first = true;
    const auto key = [&](TSpan k) {
        if (!first) out.append(',');
        first = false;
        out.append(k.View()).append(':');
    };
    for (const TMember& m : is) {
        if (m.Value.View() == "null") return false;
        const TMember* old = nullptr;
        for (const TMember& w : was)
            if (w.Key == m.Key) old = &w;
        if (!old) {
            key(m.Key);
            out.append(m.Value.View());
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
    std::vector<TMember> was, is;
    if (!Split(before, false, was) || !Split(after, false, is)) return false;
    std::size_t same = 0;
    while (same < was.size() && same < is.size() && was[same].Value == is[same].Value)
        ++same;
    QByteArray shorter;
    if (same == was.size()) {
        shorter = "{\"+\":[";
        for (std::size_t i = same; i < is.size(); ++i) {
            if (i > same) shorter.append(',');
            shorter.append(is[i].Value.View());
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
        out.append(after.View());
    return true;
}

bool Diff(TSpan before, TSpan after, QByteArray& out, int depth) {
    if (depth > MaxDepth || after.Size() == 0 || before.Size() == 0) return false;
    const char b = *before.Begin, a = *after.Begin;
    if (after.View() == "null") return false;
    if (b == '{' && a == '{') return DiffObject(before, after, out, depth);
    if (b == '[' && a == '[') return DiffArray(before, after, out, depth);
    // An object in place of a list would read as changes of its items.
    if (b == '[' && a == '{') return false;
    out.append(after.View());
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
    if (!DiffObject(b, a, patch, 0)) return false;
    members = patch.mid(1, patch.size() - 2);
    return true;
}
