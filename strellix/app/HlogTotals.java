// Reads an interval histogram log with the reference reader of the format and prints, for
// each tag, the number of intervals and the totals of all its intervals:
//   <tag> <intervals> <count> <p50> <p90> <p99> <max>
// Used by the headless program's test to see that other tools read what --hlog writes.
import java.io.File;
import java.util.Map;
import java.util.TreeMap;
import org.HdrHistogram.EncodableHistogram;
import org.HdrHistogram.Histogram;
import org.HdrHistogram.HistogramLogReader;

public class HlogTotals {
    public static void main(String[] args) throws Exception {
        HistogramLogReader reader = new HistogramLogReader(new File(args[0]));
        Map<String, Histogram> totals = new TreeMap<>();
        Map<String, Integer> intervals = new TreeMap<>();
        EncodableHistogram interval;
        while ((interval = reader.nextIntervalHistogram()) != null) {
            Histogram h = (Histogram) interval;
            String tag = h.getTag() == null ? "" : h.getTag();
            totals.computeIfAbsent(tag, t -> new Histogram(1, 4294967295L, 2)).add(h);
            intervals.merge(tag, 1, Integer::sum);
        }
        for (Map.Entry<String, Histogram> e : totals.entrySet()) {
            Histogram h = e.getValue();
            System.out.println(e.getKey() + " " + intervals.get(e.getKey()) + " "
                    + h.getTotalCount() + " " + h.getValueAtPercentile(50) + " "
                    + h.getValueAtPercentile(90) + " " + h.getValueAtPercentile(99) + " "
                    + h.getMaxValue());
        }
    }
}
