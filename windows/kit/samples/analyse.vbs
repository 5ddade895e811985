' Analyses a WAV file through the registered Harkwave filter and prints the
' report as "time,value" lines: the start of each second in 100 ns units, and
' (class - 1) * 100 + confidence in percent.
'   cscript //nologo analyse.vbs FILE.wav
Option Explicit

Dim filter, rows, i
Set filter = CreateObject("Harkwave.AudioAnalysisFilter")

If WScript.Arguments.Count <> 1 Then
    WScript.Echo "usage: cscript //nologo analyse.vbs FILE.wav"
    WScript.Quit 2
End If
PlayFile filter, WScript.Arguments(0)

rows = filter.Report
WScript.Echo "time,value"
For i = 0 To UBound(rows, 1)
    WScript.Echo CStr(rows(i, 0) * 10000000) & "," & rows(i, 1)
Next

' The file as one stretch: the system's filter graph manager reads and
' parses it and connects it to the filter, which it finds in the graph.
Sub PlayFile(filter, file)
    Dim graph
    Set graph = filter.NewGraph("Harkwave")
    graph.RenderFile file
    filter.SetTimeRange 0, filter.StreamDuration
    graph.Run
    If Not filter.WaitForStreamEnd(3600) Then
        WScript.Echo "analyse.vbs: the stream did not end within an hour"
        WScript.Quit 1
    End If
    graph.Stop
    filter.CommitSegment
    filter.ResetAnalysis
End Sub
