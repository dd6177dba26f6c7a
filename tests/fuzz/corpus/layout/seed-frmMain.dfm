object FormMain: TFormMain
  Left = 250
  Top = 141
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Quillmere 1.0 Build 100308 - Vantrelle      '
  ClientHeight = 303
  ClientWidth = 585
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = '宋体'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnDestroy = FormDestroy
  PixelsPerInch = 96
  TextHeight = 12
  object mmoMD5: TMemo
    Left = 8
    Top = 160
    Width = 569
    Height = 137
    HideSelection = False
    PopupMenu = pm1
    ReadOnly = True
    ScrollBars = ssVertical
    TabOrder = 0
    WordWrap = True
  end
  object grp1: TGroupBox
    Left = 8
    Top = 8
    Width = 569
    Height = 89
    Caption = '文件MD5'
    TabOrder = 1
    object lbl1: TLabel
      Left = 8
      Top = 24
      Width = 306
      Height = 12
      Caption = '拖放任意文件到本窗口中，将自动生成其对应的 MD5 值。'
    end
    object lbl2: TLabel
      Left = 8
      Top = 40
      Width = 60
      Height = 12
      Caption = '正在处理：'
    end
    object edtMD5FileName: TEdit
      Left = 71
      Top = 40
      Width = 489
      Height = 20
      Color = clBtnFace
      ReadOnly = True
      TabOrder = 0
    end
    object pbMD5Process: TProgressBar
      Left = 71
      Top = 67
      Width = 489
      Height = 12
      Min = 0
      Max = 100
      TabOrder = 1
    end
  end
  object grp2: TGroupBox
    Left = 8
    Top = 104
    Width = 569
    Height = 49
    Caption = '字符串MD5'
    TabOrder = 2
    object edtMD5String: TEdit
      Left = 71
      Top = 16
      Width = 425
      Height = 20
      TabOrder = 0
    end
    object btnMD5StrCompute: TButton
      Left = 505
      Top = 16
      Width = 55
      Height = 20
      Caption = '计算'
      TabOrder = 1
      OnClick = btnMD5StrComputeClick
    end
  end
  object pm1: TPopupMenu
    AutoHotkeys = maManual
    OnPopup = pm1Popup
    object mniMD5CMP: TMenuItem
      Caption = '比较MD5值'
      OnClick = mniMD5CMPClick
    end
    object mniCopy: TMenuItem
      Caption = '复制'
      OnClick = mniCopyClick
    end
  end
end
