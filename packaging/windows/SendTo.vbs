' Puts tagclip into the user's Send To menu, or takes it out again: a
' shortcut named tagclip to the tagclipw.exe beside this script. Run by
' double-click: the first run puts it in, the next takes it out. Packed into
' the zip in CP932 with CR LF line ends: Windows Script Host reads a script
' in the ANSI code page, and the Japanese texts are shown only where that is
' CP932 (elsewhere the English ones).
Option Explicit

Dim shell, fso, here, program, link, shortcut

Set shell = CreateObject("WScript.Shell")
Set fso = CreateObject("Scripting.FileSystemObject")
here = fso.GetParentFolderName(WScript.ScriptFullName)
program = fso.BuildPath(here, "tagclipw.exe")
link = fso.BuildPath(SendToFolder(), "tagclip.lnk")

If fso.FileExists(link) Then
  fso.DeleteFile link
  Tell "「送る」メニューから tagclip を取り除きました。" & vbCrLf & _
       "もう一度実行すると、またこのフォルダの tagclipw.exe を入れます。", _
       "tagclip is no longer in the Send To menu." & vbCrLf & _
       "Run this script again to put in the tagclipw.exe of this folder.", _
       vbInformation
  WScript.Quit 0
End If

If Not fso.FileExists(program) Then
  Tell "tagclipw.exe が見つかりません: " & program, _
       "tagclipw.exe is not there: " & program, vbCritical
  WScript.Quit 1
End If

Set shortcut = shell.CreateShortcut(link)
shortcut.TargetPath = program
shortcut.WorkingDirectory = here
shortcut.IconLocation = program & ",0"
shortcut.Description = "tagclip"
shortcut.Save
Tell "「送る」メニューに tagclip を入れました。" & vbCrLf & _
     "ファイルを選んで右クリックし、[送る] > [tagclip] を選ぶと、" & _
     "その HTML がクリップボードに入ります。" & vbCrLf & _
     "取り除くには、もう一度このスクリプトを実行してください。", _
     "tagclip is now in the Send To menu." & vbCrLf & _
     "Select files, right-click them and choose Send to > tagclip: " & _
     "their HTML goes to the clipboard." & vbCrLf & _
     "To take it out again, run this script once more.", vbInformation

' The user's Send To folder, wherever it has been moved. Where the script
' host does not know it (Wine's does not), it is read where Windows keeps
' it.
Function SendToFolder()
  On Error Resume Next
  SendToFolder = shell.SpecialFolders("SendTo")
  On Error GoTo 0
  If SendToFolder = "" Then
    SendToFolder = shell.ExpandEnvironmentStrings(shell.RegRead( _
        "HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\" & _
        "User Shell Folders\SendTo"))
  End If
End Function

' Says what was done in a message box.
Sub Tell(japanese, english, icon)
  Dim text, acp
  text = english
  On Error Resume Next
  acp = shell.RegRead("HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage\ACP")
  On Error GoTo 0
  If acp = "932" Then text = japanese
  MsgBox text, icon, "tagclip"
End Sub
