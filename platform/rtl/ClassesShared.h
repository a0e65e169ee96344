// What the sources of the Classes unit share: the runtime's message texts, their filling
// and the lists' stable sort. Only the Classes*.cpp sources include it; callers use Classes.h.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/rtl/Classes.h"

namespace classes_shared {

inline constexpr char kListIndexError[] = "Listenindex überschreitet das Maximum (%d)";
inline constexpr char kListCapacityError[] = "Listenkapazität überschreitet das Maximum (%d)";
inline constexpr char kListCountError[] = "Listenzähler überschreitet das Maximum (%d)";
inline constexpr char kDuplicateString[] = "Stringliste erlaubt keine Duplikate";
inline constexpr char kSortedListError[] = "Operation bei sortierten Listen nicht erlaubt";
inline constexpr char kReadError[] = "Stream-Lesefehler";
inline constexpr char kWriteError[] = "Stream-Schreibfehler";
inline constexpr char kInvalidName[] = "''%s'' ist kein gültiger Komponentenname";
inline constexpr char kDuplicateName[] = "Eine Komponente mit der Bezeichnung %s existiert bereits";
inline constexpr char kAssignError[] = "%s kann nicht zu %s zugewiesen werden";
inline constexpr char kFOpenError[] = "Datei %s kann nicht geöffnet werden";
inline constexpr char kFCreateError[] = "Datei %s kann nicht erstellt werden";

// Replaces the first %d or %s in a message text.
inline AnsiString Fill(const char* msg, const AnsiString& value) {
  AnsiString s(msg);
  size_t p = s.find('%');
  if (p != AnsiString::npos && p + 1 < s.size()) s.replace(p, 2, value);
  return s;
}

inline AnsiString Fill2(const char* msg, const AnsiString& a, const AnsiString& b) {
  AnsiString s = Fill(msg, a);
  size_t p = s.find('%', s.find(a) + a.size());
  if (p != AnsiString::npos && p + 1 < s.size()) s.replace(p, 2, b);
  return s;
}

// Bottom-up merge sort of positions 0..n-1: stable, and safe with any comparison (it never
// steps outside the ranges, whatever the comparison answers).
template <typename Less>
std::vector<int> StableOrder(int n, Less less) {
  std::vector<int> a(n), b(n);
  for (int i = 0; i < n; ++i) a[i] = i;
  for (int width = 1; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      int mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      int i = lo, j = mid, k = lo;
      while (i < mid && j < hi) b[k++] = less(a[j], a[i]) ? a[j++] : a[i++];
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    std::swap(a, b);
  }
  return a;
}

}  // namespace classes_shared
