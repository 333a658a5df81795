#pragma once

// The display filters of the numeric entry fields. Each rewrites the field's
// own text (a buffer of kReadoutTextSize characters) in place with the text to
// show and copies that to out, so after the first paint the field holds the
// display text, for example "-40.0 dB" instead of "-40.000000". The number
// stays at the start, so the field still reads its value back from it.

// "%.1f dB".
void decibelFilter(char* text, char* out);
// "%.1f ms"; the text "-1" shows "Auto" and stays as it is.
void millisecondFilter(char* text, char* out);
// Whole milliseconds, truncated: "%d ms"; the value -1 becomes "Auto".
void wholeMillisecondFilter(char* text, char* out);
// "%.1f ms"; the value -1 becomes "Predict".
void predictFilter(char* text, char* out);
// "%.1f : 1".
void ratioFilter(char* text, char* out);

// The number at the start of text, which may use a comma as decimal separator
// (the comma is replaced by a point in text itself); 0.0 when there is none.
float parseNumber(char* text);

// Replaces every ',' by '.' in text.
void commasToPoints(char* text);
