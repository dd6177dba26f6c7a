object F: TFuzzForm
  object pb: TProgressBar
    Min = 2147483647
    Max = 2147483647
  end
  object lbl: TLabel
    Left = 2147483647
    Top = 2147483647
    Width = 2147483647
    Height = 2147483647
  end
end
