/*
 * Reads the local clock and answers its year and month, or January 1970 when the conversion fails.
 */
#include "daygrid/month_calendar.h"

#include <ctime>

namespace daygrid {

YearMonth LocalYearMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return {1970, 1};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become 2024 and 3.
  return {local.tm_year + 1900, local.tm_mon + 1};
}

}  // namespace daygrid
