// The pages' parts, compiled in from outputs/report.{html,css,js} and
// outputs/index.{html,js}, with outputs/page_common.js for both.
#ifndef HARKWAVE_OUTPUTS_HTML_REPORT_ASSETS_H
#define HARKWAVE_OUTPUTS_HTML_REPORT_ASSETS_H

extern const char kHtmlReportPage[];
extern const char kHtmlReportStyle[];
extern const char kHtmlReportScript[];
extern const char kPageCommonScript[];  // what both pages' scripts use
extern const char kFolderIndexPage[];
extern const char kFolderIndexScript[];

#endif
