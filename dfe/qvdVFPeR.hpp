// Readers of the payment answers. Fields are found anywhere in the answer, by element
// name regardless of letter case, first occurrence; each reader clears its target first.
#pragma once

#include <string>

#include "qvdLeitor.hpp"

namespace vexa {

class TEnviarPagamento;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TRespostaVerificarStatusValidador;
class TRetornoRespostaFiscal;

class TVFPeReader {
public:
  virtual ~TVFPeReader() = default;
  TLeitor& Leitor() { return FLeitor; }
  virtual bool LerXml() = 0;

protected:
  // The answer becomes both the document and the current group.
  void Carregar(const std::string& AXML);
  std::string Texto(const char* Tag) { return FLeitor.rCampo(tcStr, Tag).AsString(); }
  int32_t Inteiro(const char* Tag) { return FLeitor.rCampo(tcInt, Tag).AsInteger(); }
  double Decimal(const char* Tag) { return FLeitor.rCampo(tcDe2, Tag).AsFloat(); }
  TLeitor FLeitor;
};

class TEnviarPagamentoR : public TVFPeReader {
public:
  explicit TEnviarPagamentoR(TEnviarPagamento& ATarget) : FTarget(ATarget) {}
  bool LerXml() override;

private:
  TEnviarPagamento& FTarget;
};

class TRespostaPagamentoR : public TVFPeReader {
public:
  explicit TRespostaPagamentoR(TRespostaPagamento& ATarget) : FTarget(ATarget) {}
  bool LerXml() override;

private:
  TRespostaPagamento& FTarget;
};

class TRespostaStatusPagamentoR : public TVFPeReader {
public:
  explicit TRespostaStatusPagamentoR(TRespostaStatusPagamento& ATarget) : FTarget(ATarget) {}
  bool LerXml() override;

private:
  TRespostaStatusPagamento& FTarget;
};

class TRespostaVerificarStatusValidadorR : public TVFPeReader {
public:
  explicit TRespostaVerificarStatusValidadorR(TRespostaVerificarStatusValidador& ATarget) : FTarget(ATarget) {}
  bool LerXml() override;

private:
  TRespostaVerificarStatusValidador& FTarget;
};

class TRetornoRespostaFiscalR : public TVFPeReader {
public:
  explicit TRetornoRespostaFiscalR(TRetornoRespostaFiscal& ATarget) : FTarget(ATarget) {}
  bool LerXml() override;

private:
  TRetornoRespostaFiscal& FTarget;
};

}  // namespace vexa
