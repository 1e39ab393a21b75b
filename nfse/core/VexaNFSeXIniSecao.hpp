// The section writer and the section reader of the invoices' INI forms: the value forms
// every form shares. Written: texts kept on their line (a line break becomes the
// provider's line-break text), integers in decimal, amounts, dates and date-times in
// the library's fixed Brazilian profile (1500,5; 31/12/2024; 31/12/2024 14:05:09).
// Read: amounts with '.' or ',' as decimal mark, dates in the same profile. The RPS INI
// form of the core and the families' own forms go through them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "VexaIniFile.hpp"

namespace vexa {

class TNFSeWClass;

// Writes the keys of one section, in the order of the calls.
class TSecaoIni {
public:
  TSecaoIni(const TNFSeWClass& W, TMemIniFile& Ini, std::string Secao);

  TSecaoIni& Texto(std::string_view Chave, std::string_view Valor);
  // As Texto, without the blanks at the value's ends (reading drops them), so that a
  // text read back and written again is the same.
  TSecaoIni& TextoAparado(std::string_view Chave, std::string_view Valor);
  TSecaoIni& Inteiro(std::string_view Chave, int64_t Valor);
  TSecaoIni& Valor(std::string_view Chave, double V);
  TSecaoIni& Data(std::string_view Chave, TDateTime V);
  TSecaoIni& DataHora(std::string_view Chave, TDateTime V);
  TSecaoIni& Flag(std::string_view Chave, bool V);
  // As Data / DataHora, but an empty value for a date that is not above 0 (no date).
  TSecaoIni& DataOuVazio(std::string_view Chave, TDateTime V);
  TSecaoIni& DataHoraOuVazio(std::string_view Chave, TDateTime V);

private:
  const TNFSeWClass& w_;
  TMemIniFile& ini_;
  std::string s_;
};

// Reads the keys of one section; a missing key gives the default.
class TLeitorSecao {
public:
  TLeitorSecao(const TMemIniFile& Ini, std::string Secao) : ini_(Ini), s_(std::move(Secao)) {}

  bool Existe() const { return ini_.SectionExists(s_); }
  std::string Texto(std::string_view Chave, std::string_view Padrao = "") const {
    return ini_.ReadString(s_, Chave, Padrao);
  }
  // 0 when missing or unreadable.
  double Valor(std::string_view Chave) const;
  int Inteiro(std::string_view Chave) const { return ini_.ReadInteger(s_, Chave, 0); }
  bool Flag(std::string_view Chave) const { return ini_.ReadBool(s_, Chave, true); }
  // Dates written in date or date-time form; 0 when missing or unreadable.
  TDateTime DataHoraDef(std::string_view Chave) const;
  TDateTime DataHoraIni(std::string_view Chave) const { return ini_.ReadDateTime(s_, Chave, 0); }
  // A date or date-time into Campo when the key holds something (0 when it does not
  // read); a missing or empty key leaves Campo as it is. True when it held something.
  bool DataSePreenchida(std::string_view Chave, TDateTime& Campo) const;

private:
  const TMemIniFile& ini_;
  std::string s_;
};

}  // namespace vexa
