object FormMD5Cmp: TFormMD5Cmp
  Left = 192
  Top = 114
  Width = 314
  Height = 174
  Caption = 'MD5值比较'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = '宋体'
  Font.Style = []
  FormStyle = fsStayOnTop
  OldCreateOrder = False
  Position = poMainFormCenter
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 12
  object Label1: TLabel
    Left = 16
    Top = 24
    Width = 48
    Height = 12
    Caption = 'MD5值1：'
  end
  object lbl1: TLabel
    Left = 16
    Top = 56
    Width = 48
    Height = 12
    Caption = 'MD5值2：'
  end
  object edtMD51: TEdit
    Left = 64
    Top = 24
    Width = 225
    Height = 20
    TabOrder = 0
  end
  object edtMD52: TEdit
    Left = 64
    Top = 56
    Width = 225
    Height = 20
    TabOrder = 1
  end
  object btnMD5Cmp: TButton
    Left = 80
    Top = 108
    Width = 75
    Height = 20
    Caption = '比较'
    TabOrder = 2
    OnClick = btnMD5CmpClick
  end
  object btnClose: TButton
    Left = 168
    Top = 108
    Width = 75
    Height = 20
    Caption = '关闭'
    TabOrder = 3
    OnClick = btnCloseClick
  end
  object chkCaseSen: TCheckBox
    Left = 64
    Top = 80
    Width = 97
    Height = 17
    Caption = '大小写敏感'
    TabOrder = 4
  end
end
