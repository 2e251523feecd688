// A trend log dialog's records: the total first, then the newest page; each further page ends
// before the oldest shown.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { LogRecord } from "../bridge/types";
import {
  nextTrendLogPage,
  TrendLogCsvMime,
  TrendLogPageSize,
  trendLogCsv,
  trendLogFileName,
  trendLogHasMore,
} from "./trendLog";

export interface TrendLog {
  /** The record total, once read. */
  total: number | null;
  records: LogRecord[];
  loading: boolean;
  loadingMore: boolean;
  error: string | null;
  hasMore: boolean;
  loadMore(): Promise<void>;
  exportCsv(): void;
}

export function useTrendLog(objectInstance: number): TrendLog {
  const { commands, saveFile } = useNative();
  const [total, setTotal] = useState<number | null>(null);
  const [records, setRecords] = useState<LogRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [hasMore, setHasMore] = useState(true);
  const answers = useAnswerGuard();

  useEffect(() => {
    const stillCurrent = answers.next();
    setTotal(null);
    setRecords([]);
    setHasMore(true);
    setLoading(true);
    setError(null);
    setLoadingMore(false);
    (async () => {
      // The total's failure is silent: without it the dialog asks for the first page as a device
      // without a total is asked, and offers no further page.
      let count: number | null = null;
      try {
        count = await commands.readTrendLogCount(objectInstance);
      } catch {
        count = null;
      }
      if (!stillCurrent()) return;
      setTotal(count);
      try {
        const page = count === null ? { startIndex: 0, count: -TrendLogPageSize } : nextTrendLogPage(count, 0);
        const got = page ? (await commands.readTrendLog(objectInstance, page.startIndex, page.count)).records : [];
        if (!stillCurrent()) return;
        setRecords(got);
        setHasMore(count !== null && got.length > 0 && trendLogHasMore(count, got.length));
      } catch (e) {
        if (stillCurrent()) setError(errorText(e));
      }
      if (stillCurrent()) setLoading(false);
    })();
  }, [objectInstance, commands, answers]);

  const loadMore = useCallback(async () => {
    const page = total === null ? null : nextTrendLogPage(total, records.length);
    if (!page || total === null) return;
    const stillCurrent = answers.current();
    setLoadingMore(true);
    setError(null);
    try {
      const got = (await commands.readTrendLog(objectInstance, page.startIndex, page.count)).records;
      if (!stillCurrent()) return;
      const shown = [...got, ...records];
      setRecords(shown);
      // A page without records ends the paging, whatever the total said.
      setHasMore(got.length > 0 && trendLogHasMore(total, shown.length));
    } catch (e) {
      if (stillCurrent()) setError(errorText(e));
    }
    if (stillCurrent()) setLoadingMore(false);
  }, [total, records, objectInstance, commands, answers]);

  const exportCsv = () => {
    if (records.length === 0) return;
    saveFile(trendLogFileName(objectInstance), TrendLogCsvMime, trendLogCsv(records)).catch(() => undefined);
  };

  return { total, records, loading, loadingMore, error, hasMore, loadMore, exportCsv };
}
