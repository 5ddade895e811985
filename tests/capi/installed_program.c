/* classify RATE CHANNELS < audio.raw: raw 16-bit PCM in, one CSV row per
 * second out, as `harkwave features` prints them. */
#include <harkwave/analysis.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    harkwave_analyzer* analyzer;
    /* Missing arguments fall back to 48000 Hz and one channel. atoi gives 0 for text that is not a
       number, and that 0 goes to create as it stands. */
    int status = harkwave_analyzer_create(argc > 1 ? atoi(argv[1]) : 48000, argc > 2 ? atoi(argv[2]) : 1, &analyzer);
    if (status != HARKWAVE_OK) {
        fprintf(stderr, "classify: %s\n", harkwave_status_text(status));
        return 1;
    }
    /* Static storage keeps these 64 KiB off the stack. */
    static unsigned char block[65536];
    harkwave_second seconds[16];
    size_t n, taken;
    puts("second,meanZeroCrossings,meanThresholdCrossings,meanPeriodicity,agreementRatio,"
         "meanMagnitude,quietRatio,aperiodicRatio,classId,confidence");
    while ((n = fread(block, 1, sizeof block, stdin)) > 0) {
        harkwave_analyzer_process_bytes(analyzer, block, n);
        /* One block can finish several seconds (at 8000 Hz mono, 65536 bytes span about four), so
           take is repeated until it yields none and no finished row waits for later input. */
        while (harkwave_analyzer_take_seconds(analyzer, seconds, 16, &taken) == HARKWAVE_OK && taken > 0) {
            for (size_t i = 0; i < taken; ++i) {
                const harkwave_second* s = &seconds[i];
                /* Seventeen significant digits let a double be read back to exactly the same
                   value. */
                printf("%" PRId64 ",%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%" PRId32 ",%.17g\n", s->second,
                       s->mean_zero_crossings, s->mean_threshold_crossings, s->mean_periodicity, s->agreement_ratio,
                       s->mean_magnitude, s->quiet_ratio, s->aperiodic_ratio, s->class_id, s->confidence);
            }
        }
        harkwave_analyzer_forget_taken(analyzer); /* constant memory on endless input */
    }
    harkwave_analyzer_destroy(analyzer);
    return 0;
}
