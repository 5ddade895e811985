// The page's parts, compiled in from html_report/report.{html,css,js}.
#ifndef HARKWAVE_OUTPUTS_HTML_REPORT_ASSETS_H
#define HARKWAVE_OUTPUTS_HTML_REPORT_ASSETS_H

extern const char kHtmlReportPage[];
extern const char kHtmlReportStyle[];
extern const char kHtmlReportScript[];

#endif
