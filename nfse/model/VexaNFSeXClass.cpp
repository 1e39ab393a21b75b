// The NFS-e document: construction and reset.
#include "VexaNFSeXClass.hpp"

namespace vexa {

namespace {
// The digits of a CPF or CNPJ as written (dots, slash and dash aside).
size_t DigitosDoDocumento(const std::string& ADocumento) {
  size_t digitos = 0;
  for (char c : ADocumento) digitos += c >= '0' && c <= '9' ? 1 : 0;
  return digitos;
}
}  // namespace

bool TIdentificacao::PessoaFisica() const {
  if (Tipo != tpPJforaPais) {
    const size_t digitos = DigitosDoDocumento(CpfCnpj);
    if (digitos == 11) return true;
    if (digitos == 14) return false;
  }
  return Tipo == tpPF;
}

TTipoPessoa TIdentificacao::TipoPeloDocumento(bool ADoMunicipio) const {
  if (Tipo == tpPJforaPais) return Tipo;
  const size_t digitos = DigitosDoDocumento(CpfCnpj);
  if (digitos == 11) return tpPF;
  const bool empresa = Tipo == tpPJdoMunicipio || Tipo == tpPJforaMunicipio;
  if (digitos == 14 && !empresa) return ADoMunicipio ? tpPJdoMunicipio : tpPJforaMunicipio;
  return Tipo;
}

// Every part is built by the member initialisers; Clear then sets the defaults that
// a reused document also gets back (they equal the initial values).
TNFSe::TNFSe() { Clear(); }

TNFSe::~TNFSe() = default;

void TNFSe::Clear() {
  NomeArq.clear();
  IdentificacaoRps.Tipo = trRPS;
  DataEmissao = 0;

  NaturezaOperacao = no1;
  RegimeEspecialTributacao = retNenhum;
  OptanteSimplesNacional = snNao;
  OptanteMEISimei = snNao;
  IncentivadorCultural = snNao;
  StatusRps = srNormal;

  RpsSubstituido.Numero.clear();
  RpsSubstituido.Serie.clear();
  RpsSubstituido.Tipo = trRPS;

  SituacaoNfse = snNormal;
  NfseCancelamento.DataHora = 0;

  NfseSubstituidora.clear();
  Numero.clear();
  CodigoVerificacao.clear();
  Competencia = 0;
  NfseSubstituida.clear();
  OutrasInformacoes.clear();
  InformacoesComplementares.clear();
  ValorCredito = 0;

  TipoEmissao = teNormalNFSe;
  EmpreitadaGlobal = EgOutros;
  ModeloNFSe.clear();
  Canhoto = tcNenhum;
  LogradouLocalPrestacaoServico = llpTomador;

  Servico.ItemServico.Clear();
  Servico.Deducao.Clear();
  CondicaoPagamento.Parcelas.Clear();
  Quartos.Clear();
  email.Clear();
  Despesa.Clear();
  Genericos.Clear();

  verAplic.clear();
  OptanteSN = osnNenhum;
  RegimeApuracaoSN = raNenhum;
}

}  // namespace vexa
