#pragma once

#include <cstddef>

// Numbers read from and written to text the same way whatever locale the host
// has set: always a decimal point on output, a point or a comma on input.

// Reads the number at the start of text as "%f" reads it: leading white space,
// an optional sign, decimal digits with an optional fraction and exponent, or
// "inf", "infinity" and "nan" in any case. Either a point or a comma separates
// the fraction. Numbers too large for a float read as infinity, too small ones
// as zero. Looks at no more than kMaxNumberText characters and never writes
// text. Answers false, leaving value alone, when text is null or holds no
// number at its start.
bool readNumber(const char* text, float& value);

constexpr std::size_t kMaxNumberText = 255;

// Writes x with the given number of fraction digits, as "%.Nf" does under the C
// locale, followed by suffix (which may be null), into out of size bytes: cut
// to fit and always terminated. Answers the length written.
std::size_t writeFixed(char* out, std::size_t size, double x, int decimals, const char* suffix = nullptr);

// Copies text into out of size bytes, cut to fit and always terminated; a null
// text copies as "". Nothing is written when out is null or size is 0.
void copyBounded(char* out, std::size_t size, const char* text);
