// The installer's note when the WebView2 Runtime is missing: a warning with an OK button, shown
// after the files are in place (a silent install only logs it). It never fails the install.
function webView2Notice() {
  var record = Session.Installer.CreateRecord(0);
  record.StringData(0) =
    "Skrivo is installed, but it needs the Microsoft Edge WebView2 Runtime, which is not on this " +
    "computer. Get it from https://developer.microsoft.com/microsoft-edge/webview2/ and then " +
    "start Skrivo.";
  // msiMessageTypeWarning with MB_OK and MB_ICONWARNING.
  Session.Message(0x02000000 | 0x30, record);
  return 1; // msiDoActionStatusSuccess
}
