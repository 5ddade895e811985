// Analyses a WAV file through the registered Harkwave filter and prints the
// report as "time,value" lines: the start of each second in 100 ns units, and
// (class - 1) * 100 + confidence in percent.
//   cscript //nologo analyse.js FILE.wav
var args = WScript.Arguments;
var filter = new ActiveXObject("Harkwave.AudioAnalysisFilter");

if (args.length != 1) {
    WScript.Echo("usage: cscript //nologo analyse.js FILE.wav");
    WScript.Quit(2);
}
playFile(filter, args.Item(0));

var rows = new VBArray(filter.Report());
WScript.Echo("time,value");
for (var i = 0; i <= rows.ubound(1); i++) {
    WScript.Echo(rows.getItem(i, 0) * 10000000 + "," + rows.getItem(i, 1));
}

// The file as one stretch: the system's filter graph manager reads and
// parses it and connects it to the filter, which it finds in the graph.
function playFile(filter, file) {
    var graph = filter.NewGraph("Harkwave");
    graph.RenderFile(file);
    filter.SetTimeRange(0, filter.StreamDuration);
    graph.Run();
    if (!filter.WaitForStreamEnd(3600)) {
        WScript.Echo("analyse.js: the stream did not end within an hour");
        WScript.Quit(1);
    }
    graph.Stop();
    filter.CommitSegment();
    filter.ResetAnalysis();
}
