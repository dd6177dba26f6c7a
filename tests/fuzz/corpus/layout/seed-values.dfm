object F: TForm
  Left = -12
  Top = +7
  Font.Name = 'Sans'
  Caption = 'it''s '#20013#25991' ok' +
    ' more'#10
  Style = [fsBold, fsItalic]
  Empty = []
  Color = clBtnFace
  OnClick = Some.Handler
end
