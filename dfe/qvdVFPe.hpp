// Requests and answers of the payment operations of the fiscal integrator's "VFP-e"
// component: send a payment, send a payment status, check the payment validator and send
// the fiscal answer of a payment. A request's AsXMLString is the integrator command; an
// answer's SetAsXMLString stores the raw answer and reads it.
#pragma once

#include <cstdint>
#include <string>

#include "VexaIntegradorResposta.hpp"

namespace vexa {

// Default of TEnviarPagamento::ChaveValidadorFormatoGeral.
inline constexpr const char* CChaveValidadorFormatoGeral = "6C1A2A8E-3F0B-4D57-9E21-7B4C0D5F8A93";

class TEnviarPagamento {
public:
  TEnviarPagamento() { Clear(); }

  int32_t Identificador = 0;  // session number, set by the integrator client
  std::string ChaveAcessoValidador;
  std::string ChaveRequisicao;
  std::string Estabelecimento;
  std::string SerialPOS;
  std::string CNPJ;
  double IcmsBase = 0;
  double ValorTotalVenda = 0;
  bool HabilitarMultiplosPagamentos = false;
  bool HabilitarControleAntiFraude = false;
  std::string CodigoMoeda;
  bool EmitirCupomNFCE = false;
  std::string OrigemPagamento;
  // Setting: with this validator access key ValorTotalVenda travels in the general
  // number format with a decimal comma ("10,5"); with any other key as "10.50".
  std::string ChaveValidadorFormatoGeral = CChaveValidadorFormatoGeral;

  // The identification, keys, texts and amounts; the switches, currency and origin stay.
  void Clear();
  std::string AsXMLString() const;
  // Reads a message whose fields are elements named after them.
  void SetAsXMLString(const std::string& AValue);
};

class TStatusPagamento {
public:
  TStatusPagamento() { Clear(); }

  int32_t Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int32_t Parcelas = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int32_t IDFila = 0;
  std::string Tipo;
  int32_t UltimosQuatroDigitos = 0;

  void Clear();
  std::string AsXMLString() const;
};

class TVerificarStatusValidador {
public:
  TVerificarStatusValidador() { Clear(); }

  int32_t Identificador = 0;
  std::string ChaveAcessoValidador;
  int32_t IDFila = 0;
  std::string CNPJ;

  void Clear();
  std::string AsXMLString() const;
};

class TRespostaFiscal {
public:
  TRespostaFiscal() { Clear(); }

  int32_t Identificador = 0;
  std::string ChaveAcessoValidador;
  int32_t IDFila = 0;
  std::string ChaveAcesso;
  std::string Nsu;
  std::string NumerodeAprovacao;
  std::string Bandeira;
  std::string Adquirente;
  std::string CNPJ;
  std::string ImpressaoFiscal;
  std::string NumeroDocumento;

  void Clear();
  std::string AsXMLString() const;
};

// ---------------------------------------------------------------------------
// Answers: the header, the fields, and the raw answer (which Clear keeps).

class TRespostaPagamento {
public:
  TRespostaPagamento() { Clear(); }

  TIntegradorResposta IntegradorResposta;
  int32_t IDPagamento = 0;
  std::string Mensagem;
  std::string StatusPagamento;
  std::string Retorno;

  void Clear();
  const std::string& AsXMLString() const { return FXML; }
  void SetAsXMLString(const std::string& AValue);

private:
  std::string FXML;
};

class TRespostaStatusPagamento {
public:
  TRespostaStatusPagamento() { Clear(); }

  TIntegradorResposta IntegradorResposta;
  std::string Retorno;

  void Clear();
  const std::string& AsXMLString() const { return FXML; }
  void SetAsXMLString(const std::string& AValue);

private:
  std::string FXML;
};

class TRespostaVerificarStatusValidador {
public:
  TRespostaVerificarStatusValidador() { Clear(); }

  TIntegradorResposta IntegradorResposta;
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  int32_t Parcelas = 0;
  int32_t UltimosQuatroDigitos = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int32_t IDFila = 0;
  std::string Tipo;
  std::string Retorno;

  void Clear();
  const std::string& AsXMLString() const { return FXML; }
  void SetAsXMLString(const std::string& AValue);

private:
  std::string FXML;
};

class TRetornoRespostaFiscal {
public:
  TRetornoRespostaFiscal() { Clear(); }

  TIntegradorResposta IntegradorResposta;
  std::string IdRespostaFiscal;

  void Clear();
  const std::string& AsXMLString() const { return FXML; }
  void SetAsXMLString(const std::string& AValue);

private:
  std::string FXML;
};

}  // namespace vexa
