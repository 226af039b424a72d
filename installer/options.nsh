; Part of QEXTivara.nsi: reading the setup program's command line options.

;  Command line options. FileFunc's GetOptions cuts a value at the next "/",
; which every URL has, so options are found here: the name (any case) at the
; start of the line or after a space or a double quote; the value runs to
; the closing quote when the option or its value is quoted, else to the next
; space. In: $R0 the command line, $R1 the name with its "=" (or a bare
; switch). Out: $R2 the value; error flag set when the option is absent.
Function GetUrlOption
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  ClearErrors
  StrLen $R3 $R1
  StrCpy $R4 0
  ${Do}
    StrCpy $R5 $R0 $R3 $R4
    ${If} $R5 == ""
      SetErrors
      ${Break}
    ${EndIf}
    ${If} $R5 == $R1
      StrCpy $R6 ""
      ${If} $R4 > 0
        IntOp $R6 $R4 - 1
        StrCpy $R6 $R0 1 $R6
      ${EndIf}
      ${If} $R6 == ""
      ${OrIf} $R6 == " "
      ${OrIf} $R6 == '"'
        IntOp $R4 $R4 + $R3
        StrCpy $R2 $R0 "" $R4
        ${If} $R6 != '"'
          StrCpy $R5 $R2 1
          ${If} $R5 == '"'
            StrCpy $R6 '"'
            StrCpy $R2 $R2 "" 1
          ${Else}
            StrCpy $R6 " "
          ${EndIf}
        ${EndIf}
        ; $R6 is now the character that ends the value.
        StrCpy $R4 0
        ${Do}
          StrCpy $R5 $R2 1 $R4
          ${IfThen} $R5 == "" ${|} ${Break} ${|}
          ${IfThen} $R5 == $R6 ${|} ${Break} ${|}
          IntOp $R4 $R4 + 1
        ${Loop}
        StrCpy $R2 $R2 $R4
        ${Break}
      ${EndIf}
    ${EndIf}
    IntOp $R4 $R4 + 1
  ${Loop}
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
FunctionEnd
