' Puts tagclip into the user's Send To menu, or takes it out again: one
' shortcut named tagclip, to the tagclipw.exe beside this script. Run by
' double-click: where the shortcut points to another tagclipw.exe (the other
' folder of the zip, or a folder moved since), it is made to point to this
' one; where it points to this one, it is taken out; the box says which
' program it points to. Packed into the zip in CP932 with CR LF line ends:
' Windows Script Host reads a script in the ANSI code page, and the Japanese
' texts are shown only where that is CP932 (elsewhere the English ones).
Option Explicit

' Where the program the shortcut points to is noted as well: Wine's script
' host cannot read a shortcut's target back (its WshShortcut answers
' TargetPath with error 445, "Object doesn't support this action").
Const RECORD = "HKCU\Software\tagclip\SendTo"

Dim shell, fso, here, program, link, shortcut, existed, before
Dim beforeJa, beforeEn

Set shell = CreateObject("WScript.Shell")
Set fso = CreateObject("Scripting.FileSystemObject")
here = fso.GetParentFolderName(WScript.ScriptFullName)
program = fso.BuildPath(here, "tagclipw.exe")
link = fso.BuildPath(SendToFolder(), "tagclip.lnk")

existed = fso.FileExists(link)
before = ""
If existed Then before = LinkTarget()

If existed And LCase(before) = LCase(program) Then
  fso.DeleteFile link
  Forget
  Tell "「送る」メニューから tagclip を取り除きました。" & vbCrLf & _
       "これまでの送り先: " & program & vbCrLf & _
       "もう一度実行すると、またこのフォルダーの tagclipw.exe を入れます。", _
       "tagclip is no longer in the Send To menu." & vbCrLf & _
       "It pointed to " & program & vbCrLf & _
       "Run this script again to put in the tagclipw.exe of this folder.", _
       vbInformation
  WScript.Quit 0
End If

If Not fso.FileExists(program) Then
  Tell "tagclipw.exe が見つかりません: " & program, _
       "tagclipw.exe is not there: " & program, vbCritical
  WScript.Quit 1
End If

' The one shortcut, made anew over one that pointed elsewhere.
Set shortcut = shell.CreateShortcut(link)
shortcut.TargetPath = program
shortcut.WorkingDirectory = here
shortcut.IconLocation = program & ",0"
shortcut.Description = "tagclip"
shortcut.Save
shell.RegWrite RECORD, program, "REG_SZ"

If existed Then
  beforeJa = ""
  beforeEn = ""
  If before <> "" Then
    beforeJa = "これまでの送り先: " & before & vbCrLf
    beforeEn = "It pointed to " & before & vbCrLf
  End If
  Tell "「送る」メニューの tagclip を、このフォルダーの tagclipw.exe に" & _
       "向け直しました。" & vbCrLf & _
       "送り先のプログラム: " & program & vbCrLf & beforeJa & _
       "取り除くには、もう一度このスクリプトを実行してください。", _
       "tagclip in the Send To menu now points to the tagclipw.exe of " & _
       "this folder." & vbCrLf & _
       "It points to " & program & vbCrLf & beforeEn & _
       "To take it out, run this script once more.", vbInformation
Else
  Tell "「送る」メニューに tagclip を入れました。" & vbCrLf & _
       "送り先のプログラム: " & program & vbCrLf & _
       "ファイルを選んで右クリックし、[送る] > [tagclip] を選ぶと、" & _
       "その HTML がクリップボードに入ります。" & vbCrLf & _
       "取り除くには、もう一度このスクリプトを実行してください。", _
       "tagclip is now in the Send To menu." & vbCrLf & _
       "It points to " & program & vbCrLf & _
       "Select files, right-click them and choose Send to > tagclip: " & _
       "their HTML goes to the clipboard." & vbCrLf & _
       "To take it out again, run this script once more.", vbInformation
End If

' The program the shortcut points to: its target where the script host
' reads shortcuts back, else the one noted when it was made ("" if neither).
Function LinkTarget()
  LinkTarget = ""
  On Error Resume Next
  LinkTarget = shell.CreateShortcut(link).TargetPath
  If Err.Number <> 0 Or LinkTarget = "" Then
    Err.Clear
    LinkTarget = shell.RegRead(RECORD)
    If Err.Number <> 0 Then LinkTarget = ""
  End If
  On Error GoTo 0
End Function

' Takes the note out again, and its key once nothing else is in it.
Sub Forget()
  On Error Resume Next
  shell.RegDelete RECORD
  shell.RegDelete "HKCU\Software\tagclip\"
  On Error GoTo 0
End Sub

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
