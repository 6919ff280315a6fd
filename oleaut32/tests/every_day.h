// every_day.h -- a walk over every day from 1 January 100 to 31 December 9999, counted forward
// by hand, independently of the library's calendar code.
#pragma once
#include <stdio.h>

#include <string>

struct Day {
  int serial;  // 0 is 30 December 1899
  int year, month, day;
  std::string short_text() const { return text(year % 100, 2); }  // m/d/yy
  std::string full_text() const { return text(year, 1); }         // m/d/yyyy
 private:
  std::string text(int y, int width) const {
    char out[16];
    snprintf(out, sizeof out, "%d/%d/%0*d", month, day, width, y);
    return out;
  }
};

// Calls visit(day) for every step-th day of the walk, starting with the first.
template <class F>
void for_every_day(int step, F&& visit) {
  Day d = {-657434, 100, 1, 1};
  for (int i = 0; d.year < 10000; ++i, ++d.serial) {
    if (i % step == 0) visit(static_cast<const Day&>(d));
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int month_days = d.month == 2 ? 28 + leap : (d.month == 4 || d.month == 6 || d.month == 9 || d.month == 11) ? 30 : 31;
    if (++d.day > month_days) d.day = 1, ++d.month;
    if (d.month > 12) d.month = 1, ++d.year;
  }
}
