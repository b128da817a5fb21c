# For each line "MICROSECONDS" since datetime(1, 1, 1): the calendar fields
# "year month day hour minute second millisecond microsecond weekday yearday",
# weekday 0 = Sunday.
import datetime
import sys

for line in sys.stdin:
    t = datetime.datetime(1, 1, 1) + datetime.timedelta(microseconds=int(line))
    print(t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond // 1000, t.microsecond % 1000,
          t.isoweekday() % 7, t.timetuple().tm_yday)
