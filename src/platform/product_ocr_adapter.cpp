/*
 * Supplies both sides of product recognition: the PowerShell script, as a file name and its text,
 * and the path of the helper program. The script takes a JSON list of items with path and barcode
 * and writes a JSON-lines file: it deletes any old output first, then appends one compressed line
 * per item, so a picture that fails still gets its line with error set. Engine failures become
 * that error only when no engine produced text; lines from every engine are all kept, while text
 * and language come from the best-scoring one. The functions keep no state.
 */
#include "platform/product_ocr_adapter.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ProductOcrAdapter {

// PowerShell runs a file as a script only under a .ps1 name.
const QString scriptFileName = QStringLiteral("ocr-products.ps1");

// The script reads every picture with every installed engine among French, English, Arabic
// and the user's languages, and keeps the text of the best quality.
QString scriptText() {
    // Each WinRT call is awaited by blocking: Await turns the IAsyncOperation into a Task through
    // the one-argument generic AsTask and waits without a limit. Engines are kept once per
    // language tag, the first installed fr, en and ar languages before the user's profile
    // languages, and none at all throws before any output is written. Get-Quality scores letters,
    // two per word of two or more letters up to 24 words, minus noise and digits, plus a script
    // bonus: "Lait 500g" with an fr engine has 5 letters, 1 word, 3 digits and 5 Latin letters, so
    // 5 + 2 − 0.45 + 1.25 = 7.8.
    return QStringLiteral(R"PS(param(
  [Parameter(Mandatory = $true)][string]$InputJson,
  [Parameter(Mandatory = $true)][string]$OutputJsonl
)
$ErrorActionPreference = 'Stop'
Add-Type -AssemblyName System.Runtime.WindowsRuntime
$null = [Windows.Storage.StorageFile, Windows.Storage, ContentType = WindowsRuntime]
$null = [Windows.Storage.FileAccessMode, Windows.Storage, ContentType = WindowsRuntime]
$null = [Windows.Graphics.Imaging.BitmapDecoder, Windows.Graphics.Imaging, ContentType = WindowsRuntime]
$null = [Windows.Graphics.Imaging.SoftwareBitmap, Windows.Graphics.Imaging, ContentType = WindowsRuntime]
$null = [Windows.Graphics.Imaging.BitmapPixelFormat, Windows.Graphics.Imaging, ContentType = WindowsRuntime]
$null = [Windows.Graphics.Imaging.BitmapAlphaMode, Windows.Graphics.Imaging, ContentType = WindowsRuntime]
$null = [Windows.Media.Ocr.OcrEngine, Windows.Foundation, ContentType = WindowsRuntime]
$null = [Windows.Media.Ocr.OcrResult, Windows.Foundation, ContentType = WindowsRuntime]

$asTaskGeneric = [System.WindowsRuntimeSystemExtensions].GetMethods() | Where-Object {
  $_.Name -eq 'AsTask' -and $_.IsGenericMethodDefinition -and
  $_.GetGenericArguments().Count -eq 1 -and $_.GetParameters().Count -eq 1 -and
  $_.GetParameters()[0].ParameterType.Name -eq 'IAsyncOperation`1'
} | Select-Object -First 1
if ($null -eq $asTaskGeneric) { throw 'WinRT IAsyncOperation<T> AsTask bridge is unavailable.' }

function Await($operation, [Type]$resultType) {
  $asTask = $asTaskGeneric.MakeGenericMethod($resultType)
  $task = $asTask.Invoke($null, @($operation))
  $null = $task.Wait(-1)
  return $task.Result
}

$engines = New-Object System.Collections.ArrayList
$tags = New-Object System.Collections.ArrayList
function Add-Engine($engine) {
  if ($null -eq $engine) { return }
  $tag = $engine.RecognizerLanguage.LanguageTag
  if ($tags -contains $tag) { return }
  $null = $tags.Add($tag)
  $null = $engines.Add($engine)
}
$installed = [Windows.Media.Ocr.OcrEngine]::AvailableRecognizerLanguages
foreach ($prefix in @('fr', 'en', 'ar')) {
  $language = $installed | Where-Object { $_.LanguageTag.ToLowerInvariant().StartsWith($prefix) } | Select-Object -First 1
  if ($null -ne $language) {
    try { Add-Engine ([Windows.Media.Ocr.OcrEngine]::TryCreateFromLanguage($language)) } catch { }
  }
}
try { Add-Engine ([Windows.Media.Ocr.OcrEngine]::TryCreateFromUserProfileLanguages()) } catch { }
if ($engines.Count -eq 0) {
  throw 'No Windows OCR recognizer language is installed. Install the French, English or Arabic OCR language feature in Windows Settings.'
}

function Get-Quality([string]$text, [string]$tag) {
  if ([string]::IsNullOrWhiteSpace($text)) { return -100000.0 }
  $letters = 0; $digits = 0; $noise = 0; $words = 0; $run = 0; $arabic = 0; $latin = 0
  foreach ($c in $text.ToCharArray()) {
    $code = [int]$c
    if ([char]::IsLetter($c)) { $letters++; $run++ } else {
      if ($run -ge 2) { $words++ }
      $run = 0
      if ([char]::IsDigit($c)) { $digits++ }
      elseif (-not [char]::IsWhiteSpace($c) -and '&+-/.''%'.IndexOf($c) -lt 0) { $noise++ }
    }
    if ($code -ge 0x0600 -and $code -le 0x06FF) { $arabic++ }
    if (($code -ge 0x41 -and $code -le 0x5A) -or ($code -ge 0x61 -and $code -le 0x7A) -or ($code -ge 0xC0 -and $code -le 0xFF)) { $latin++ }
  }
  if ($run -ge 2) { $words++ }
  $quality = $letters + 2 * [Math]::Min($words, 24) - 2.5 * $noise - 0.15 * $digits
  $lower = $tag.ToLowerInvariant()
  if ($lower.StartsWith('ar')) { $quality += 0.75 * $arabic }
  elseif ($lower.StartsWith('fr') -or $lower.StartsWith('en')) { $quality += 0.25 * $latin }
  return $quality
}

function Get-Lines($result) {
  $lines = @()
  foreach ($line in $result.Lines) {
    $words = @($line.Words)
    if ($words.Count -eq 0) { continue }
    $texts = @($words | ForEach-Object { $_.Text } | Where-Object { -not [string]::IsNullOrWhiteSpace($_) })
    $text = ($texts -join ' ').Trim()
    if ([string]::IsNullOrWhiteSpace($text)) { continue }
    $left = [double]::MaxValue; $top = [double]::MaxValue; $right = 0.0; $bottom = 0.0
    foreach ($word in $words) {
      $box = $word.BoundingRect
      $left = [Math]::Min($left, $box.X); $top = [Math]::Min($top, $box.Y)
      $right = [Math]::Max($right, $box.X + $box.Width); $bottom = [Math]::Max($bottom, $box.Y + $box.Height)
    }
    $lines += [ordered]@{ text = $text; x = $left; y = $top; width = [Math]::Max(0, $right - $left); height = [Math]::Max(0, $bottom - $top) }
  }
  return ,$lines
}

$items = Get-Content -LiteralPath $InputJson -Raw -Encoding UTF8 | ConvertFrom-Json
try { if (Test-Path -LiteralPath $OutputJsonl) { Remove-Item -LiteralPath $OutputJsonl -Force } } catch { }
$utf8 = New-Object System.Text.UTF8Encoding($false)
foreach ($item in @($items)) {
  $text = ''; $errorText = $null; $languageTag = $null; $lines = @(); $width = 0; $height = 0
  $stream = $null; $bitmap = $null
  try {
    $file = Await ([Windows.Storage.StorageFile]::GetFileFromPathAsync([string]$item.path)) ([Windows.Storage.StorageFile])
    $stream = Await ($file.OpenAsync([Windows.Storage.FileAccessMode]::Read)) ([Windows.Storage.Streams.IRandomAccessStream])
    $decoder = Await ([Windows.Graphics.Imaging.BitmapDecoder]::CreateAsync($stream)) ([Windows.Graphics.Imaging.BitmapDecoder])
    $bitmap = Await ($decoder.GetSoftwareBitmapAsync([Windows.Graphics.Imaging.BitmapPixelFormat]::Bgra8, [Windows.Graphics.Imaging.BitmapAlphaMode]::Premultiplied)) ([Windows.Graphics.Imaging.SoftwareBitmap])
    $width = $bitmap.PixelWidth; $height = $bitmap.PixelHeight
    $best = -1000000.0; $failures = New-Object System.Collections.ArrayList
    foreach ($engine in $engines) {
      try {
        $result = Await ($engine.RecognizeAsync($bitmap)) ([Windows.Media.Ocr.OcrResult])
        if ([string]::IsNullOrWhiteSpace($result.Text)) { continue }
        $tag = $engine.RecognizerLanguage.LanguageTag
        $quality = Get-Quality $result.Text $tag
        $lines += Get-Lines $result
        if ($quality -gt $best) { $best = $quality; $text = $result.Text; $languageTag = $tag }
      } catch {
        if (-not $failures.Contains($_.Exception.Message)) { $null = $failures.Add($_.Exception.Message) }
      }
    }
    if ([string]::IsNullOrWhiteSpace($text) -and $failures.Count -gt 0) { $errorText = ($failures -join ' | ') }
  } catch {
    $errorText = $_.Exception.Message
  } finally {
    if ($null -ne $bitmap) { $bitmap.Dispose() }
    if ($null -ne $stream) { $stream.Dispose() }
  }
  $line = [ordered]@{ barcode = [string]$item.barcode; text = $text; error = $errorText; language = $languageTag; imageWidth = $width; imageHeight = $height; lines = $lines }
  [System.IO.File]::AppendAllText($OutputJsonl, ($line | ConvertTo-Json -Compress -Depth 6) + "`n", $utf8)
}
)PS");
}

// The path is only chosen, never checked to run: a program that is missing or fails shows up when
// the caller starts it, not here.
QString helperProgram() {
    const QString override = qEnvironmentVariable("ORVANE_OCR_PROGRAM");
    // A variable that is set but empty reads as an empty string, the same as an unset one, so it
    // falls through to the next choice.
    if (!override.isEmpty()) {
        return override;
    }
    // applicationDirPath is the folder of the running client's executable, so the helper is looked
    // for next to it whatever the working folder is.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/orvane-ocr");
    // isExecutable is false for a missing file as well, so an absent copy and one without the
    // execute permission both fall through.
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
    // A bare name with no folder, so the system's search path decides which program is started.
    return QStringLiteral("orvane-ocr");
}

}  // namespace ProductOcrAdapter
