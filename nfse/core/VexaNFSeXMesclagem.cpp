#include "VexaNFSeXMesclagem.hpp"

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "VexaNFSeXClass.hpp"

namespace vexa {

namespace {

const TNFSe& NovaNfse() {
  static const TNFSe nova;
  return nova;
}

std::string Mostrar(const std::string& AValor) { return "\"" + AValor + "\""; }
std::string Mostrar(bool AValor) { return AValor ? "sim" : "não"; }
std::string Mostrar(double AValor) {
  char b[64];
  std::snprintf(b, sizeof b, "%.10g", AValor);
  return b;
}
template <class T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
std::string Mostrar(T AValor) {
  return std::to_string(static_cast<long long>(AValor));
}

struct TMesclagem {
  TNFSe& Mantida;
  TNFSe& Outra;
  std::vector<std::string>& Alertas;

  // One fact: AAcesso gives it from an invoice (each of the two and a new one).
  template <class TAcesso>
  void Campo(const std::string& ANome, TAcesso AAcesso) {
    auto& m = AAcesso(Mantida);
    const auto& o = AAcesso(static_cast<const TNFSe&>(Outra));
    const auto& nova = AAcesso(NovaNfse());
    if (o == m || o == nova) return;
    if (m == nova) {
      m = o;
      return;
    }
    Alertas.push_back("A NFS-e " + Mantida.Numero + " vem mais de uma vez na resposta com " + ANome +
                      " diferente: " + Mostrar(m) + " numa listagem e " + Mostrar(o) +
                      " noutra; fica o valor da primeira.");
  }

  // A list: the items of the later listing when the first has none.
  template <class TAcesso>
  void Lista(const std::string& ANome, TAcesso AAcesso) {
    auto& m = AAcesso(Mantida);
    auto& o = AAcesso(Outra);
    if (o.Count() == 0 || o.Count() == m.Count()) return;
    if (m.Count() == 0) {
      m.TakeItems(o);
      return;
    }
    Alertas.push_back("A NFS-e " + Mantida.Numero + " vem mais de uma vez na resposta com " + ANome + " de " +
                      std::to_string(m.Count()) + " e de " + std::to_string(o.Count()) +
                      " itens; ficam os da primeira listagem.");
  }
};

// A fact at the path C of the invoice (C is the member path, which names it).
#define QV_FATO(m, C) m.Campo(#C, [](auto& n) -> auto& { return n.C; })
// A fact at the path C of the group the accessor a gives, named after n.
#define QV_FATO_DE(m, n, a, C) m.Campo(n + "." #C, [a](auto& x) -> auto& { return a(x).C; })

template <class TAcesso>
void Identificacao(TMesclagem& m, const std::string& n, TAcesso a) {
  QV_FATO_DE(m, n, a, CpfCnpj);
  QV_FATO_DE(m, n, a, InscricaoMunicipal);
  QV_FATO_DE(m, n, a, InscricaoEstadual);
  QV_FATO_DE(m, n, a, DocEstrangeiro);
  QV_FATO_DE(m, n, a, Tipo);
  QV_FATO_DE(m, n, a, Nif);
  QV_FATO_DE(m, n, a, CAEPF);
  QV_FATO_DE(m, n, a, cNaoNIF);
}

template <class TAcesso>
void Endereco(TMesclagem& m, const std::string& n, TAcesso a) {
  QV_FATO_DE(m, n, a, EnderecoInformado);
  QV_FATO_DE(m, n, a, TipoLogradouro);
  QV_FATO_DE(m, n, a, Endereco);
  QV_FATO_DE(m, n, a, Numero);
  QV_FATO_DE(m, n, a, Complemento);
  QV_FATO_DE(m, n, a, TipoBairro);
  QV_FATO_DE(m, n, a, Bairro);
  QV_FATO_DE(m, n, a, CodigoMunicipio);
  QV_FATO_DE(m, n, a, UF);
  QV_FATO_DE(m, n, a, CEP);
  QV_FATO_DE(m, n, a, xMunicipio);
  QV_FATO_DE(m, n, a, CodigoPais);
  QV_FATO_DE(m, n, a, xPais);
  QV_FATO_DE(m, n, a, PontoReferencia);
}

template <class TAcesso>
void Contato(TMesclagem& m, const std::string& n, TAcesso a) {
  QV_FATO_DE(m, n, a, Telefone);
  QV_FATO_DE(m, n, a, Email);
  QV_FATO_DE(m, n, a, DDD);
  QV_FATO_DE(m, n, a, TipoTelefone);
  QV_FATO_DE(m, n, a, xSite);
}

template <class TAcesso>
void ValoresNfse(TMesclagem& m, const std::string& n, TAcesso a) {
  QV_FATO_DE(m, n, a, BaseCalculo);
  QV_FATO_DE(m, n, a, Aliquota);
  QV_FATO_DE(m, n, a, ValorIss);
  QV_FATO_DE(m, n, a, ValorLiquidoNfse);
  QV_FATO_DE(m, n, a, vCalcDR);
  QV_FATO_DE(m, n, a, tpBM);
  QV_FATO_DE(m, n, a, vCalcBM);
  QV_FATO_DE(m, n, a, vTotalRet);
}

// The NFS-e itself: its identification, situation, cancellation, substitution and what
// the tax authority computed.
void DaNfse(TMesclagem& m) {
  QV_FATO(m, CodigoVerificacao);
  QV_FATO(m, Situacao);
  QV_FATO(m, SituacaoNfse);
  QV_FATO(m, InfID.ID);
  QV_FATO(m, DataEmissao);
  QV_FATO(m, Competencia);
  QV_FATO(m, ChaveAcesso);
  QV_FATO(m, Link);
  QV_FATO(m, NumeroLote);
  QV_FATO(m, dhRecebimento);
  QV_FATO(m, NfseCancelamento.ID);
  QV_FATO(m, NfseCancelamento.InfID.ID);
  QV_FATO(m, NfseCancelamento.Pedido.InfID.ID);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.Numero);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.Cnpj);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.InscricaoMunicipal);
  QV_FATO(m, NfseCancelamento.Pedido.IdentificacaoNfse.CodigoMunicipio);
  QV_FATO(m, NfseCancelamento.Pedido.CodigoCancelamento);
  QV_FATO(m, NfseCancelamento.Sucesso);
  QV_FATO(m, NfseCancelamento.DataHora);
  QV_FATO(m, MotivoCancelamento);
  QV_FATO(m, JustificativaCancelamento);
  QV_FATO(m, CodigoCancelamento);
  QV_FATO(m, NfseSubstituidora);
  QV_FATO(m, NfseSubstituida);
  QV_FATO(m, subst.chSubstda);
  QV_FATO(m, subst.cMotivo);
  QV_FATO(m, subst.xMotivo);
  QV_FATO(m, ValorCredito);
  QV_FATO(m, OrgaoGerador.CodigoMunicipio);
  QV_FATO(m, OrgaoGerador.Uf);
  ValoresNfse(m, "ValoresNfse", [](auto& x) -> auto& { return x.ValoresNfse; });
  QV_FATO(m, IdentificacaoRemessa);
  QV_FATO(m, cNFSe);
  QV_FATO(m, ModeloNFSe);
  QV_FATO(m, Assinatura);
  QV_FATO(m, verAplic);
  QV_FATO(m, DescricaoCodigoTributacaoMunicipio);
  QV_FATO(m, EqptoRecibo);
  QV_FATO(m, Vencimento);
  QV_FATO(m, infNFSe.ID);
  QV_FATO(m, infNFSe.xLocEmi);
  QV_FATO(m, infNFSe.xLocPrestacao);
  QV_FATO(m, infNFSe.nNFSe);
  QV_FATO(m, infNFSe.cLocIncid);
  QV_FATO(m, infNFSe.xLocIncid);
  QV_FATO(m, infNFSe.xTribNac);
  QV_FATO(m, infNFSe.xTribMun);
  QV_FATO(m, infNFSe.xNBS);
  QV_FATO(m, infNFSe.verAplic);
  QV_FATO(m, infNFSe.ambGer);
  QV_FATO(m, infNFSe.tpEmis);
  QV_FATO(m, infNFSe.procEmi);
  QV_FATO(m, infNFSe.cStat);
  QV_FATO(m, infNFSe.dhProc);
  QV_FATO(m, infNFSe.nDFSe);
  ValoresNfse(m, "infNFSe.valores", [](auto& x) -> auto& { return x.infNFSe.valores; });
  Identificacao(m, "infNFSe.emit.Identificacao", [](auto& x) -> auto& { return x.infNFSe.emit.Identificacao; });
  QV_FATO(m, infNFSe.emit.RazaoSocial);
  QV_FATO(m, infNFSe.emit.NomeFantasia);
  Endereco(m, "infNFSe.emit.Endereco", [](auto& x) -> auto& { return x.infNFSe.emit.Endereco; });
  Contato(m, "infNFSe.emit.Contato", [](auto& x) -> auto& { return x.infNFSe.emit.Contato; });
}

// The RPS the NFS-e came from and what it declares.
void DoRps(TMesclagem& m) {
  QV_FATO(m, IdentificacaoRps.Numero);
  QV_FATO(m, IdentificacaoRps.Serie);
  QV_FATO(m, IdentificacaoRps.Tipo);
  QV_FATO(m, DataEmissaoRps);
  QV_FATO(m, StatusRps);
  QV_FATO(m, RpsSubstituido.Numero);
  QV_FATO(m, RpsSubstituido.Serie);
  QV_FATO(m, RpsSubstituido.Tipo);
  QV_FATO(m, NaturezaOperacao);
  QV_FATO(m, RegimeEspecialTributacao);
  QV_FATO(m, OptanteSimplesNacional);
  QV_FATO(m, OptanteMEISimei);
  QV_FATO(m, DataOptanteSimplesNacional);
  QV_FATO(m, LogradouLocalPrestacaoServico);
  QV_FATO(m, IncentivadorCultural);
  QV_FATO(m, Producao);
  QV_FATO(m, SeriePrestacao);
  QV_FATO(m, DeducaoMateriais);
  QV_FATO(m, DataPagamento);
  QV_FATO(m, OutrasInformacoes);
  QV_FATO(m, TipoEmissao);
  QV_FATO(m, EmpreitadaGlobal);
  QV_FATO(m, Canhoto);
  QV_FATO(m, infAdicAT);
  QV_FATO(m, TipoRecolhimento);
  QV_FATO(m, RegRec);
  QV_FATO(m, FrmRec);
  QV_FATO(m, TipoTributacaoRPS);
  QV_FATO(m, Transacao);
  QV_FATO(m, InformacoesComplementares);
  QV_FATO(m, PercentualCargaTributaria);
  QV_FATO(m, ValorCargaTributaria);
  QV_FATO(m, PercentualCargaTributariaMunicipal);
  QV_FATO(m, ValorCargaTributariaMunicipal);
  QV_FATO(m, PercentualCargaTributariaEstadual);
  QV_FATO(m, ValorCargaTributariaEstadual);
  QV_FATO(m, TipoNota);
  QV_FATO(m, SiglaUF);
  QV_FATO(m, EspecieDocumento);
  QV_FATO(m, SerieTalonario);
  QV_FATO(m, FormaPagamento);
  QV_FATO(m, NumeroParcelas);
  QV_FATO(m, id_sis_legado);
  QV_FATO(m, SituacaoTrib);
  QV_FATO(m, refNF);
  QV_FATO(m, tpEmit);
  QV_FATO(m, OptanteSN);
  QV_FATO(m, RegimeApuracaoSN);
  QV_FATO(m, cMotivoEmisTI);
  QV_FATO(m, CondicaoPagamento.Condicao);
  QV_FATO(m, CondicaoPagamento.QtdParcela);
  QV_FATO(m, CondicaoPagamento.DataCriacao);
  QV_FATO(m, CondicaoPagamento.DataVencimento);
  QV_FATO(m, CondicaoPagamento.InstrucaoPagamento);
  QV_FATO(m, CondicaoPagamento.CodigoVencimento);
  m.Lista("CondicaoPagamento.Parcelas", [](auto& x) -> auto& { return x.CondicaoPagamento.Parcelas; });
  m.Lista("Quartos", [](auto& x) -> auto& { return x.Quartos; });
  m.Lista("Despesa", [](auto& x) -> auto& { return x.Despesa; });
  m.Lista("email", [](auto& x) -> auto& { return x.email; });
  m.Lista("Genericos", [](auto& x) -> auto& { return x.Genericos; });
  QV_FATO(m, ConstrucaoCivil.CodigoObra);
  QV_FATO(m, ConstrucaoCivil.Art);
  Endereco(m, "ConstrucaoCivil.Endereco", [](auto& x) -> auto& { return x.ConstrucaoCivil.Endereco; });
  QV_FATO(m, ConstrucaoCivil.nCei);
  QV_FATO(m, ConstrucaoCivil.nProj);
  QV_FATO(m, ConstrucaoCivil.nMatri);
  QV_FATO(m, ConstrucaoCivil.nNumeroEncapsulamento);
  QV_FATO(m, ConstrucaoCivil.inscImobFisc);
  QV_FATO(m, Transportadora.xNomeTrans);
  QV_FATO(m, Transportadora.xCpfCnpjTrans);
  QV_FATO(m, Transportadora.xInscEstTrans);
  QV_FATO(m, Transportadora.xPlacaTrans);
  QV_FATO(m, Transportadora.xEndTrans);
  QV_FATO(m, Transportadora.cMunTrans);
  QV_FATO(m, Transportadora.xMunTrans);
  QV_FATO(m, Transportadora.xUFTrans);
  QV_FATO(m, Transportadora.cPaisTrans);
  QV_FATO(m, Transportadora.xPaisTrans);
  QV_FATO(m, Transportadora.vTipoFreteTrans);
}

void DasPartes(TMesclagem& m) {
  Identificacao(m, "Prestador.IdentificacaoPrestador",
                [](auto& x) -> auto& { return x.Prestador.IdentificacaoPrestador; });
  QV_FATO(m, Prestador.RazaoSocial);
  QV_FATO(m, Prestador.NomeFantasia);
  Endereco(m, "Prestador.Endereco", [](auto& x) -> auto& { return x.Prestador.Endereco; });
  Contato(m, "Prestador.Contato", [](auto& x) -> auto& { return x.Prestador.Contato; });
  QV_FATO(m, Prestador.cUF);
  QV_FATO(m, Prestador.crc);
  QV_FATO(m, Prestador.crc_estado);
  QV_FATO(m, Prestador.ValorReceitaBruta);
  QV_FATO(m, Prestador.Anexo);
  QV_FATO(m, Prestador.DataInicioAtividade);
  Identificacao(m, "Tomador.IdentificacaoTomador", [](auto& x) -> auto& { return x.Tomador.IdentificacaoTomador; });
  QV_FATO(m, Tomador.RazaoSocial);
  QV_FATO(m, Tomador.NomeFantasia);
  Endereco(m, "Tomador.Endereco", [](auto& x) -> auto& { return x.Tomador.Endereco; });
  Contato(m, "Tomador.Contato", [](auto& x) -> auto& { return x.Tomador.Contato; });
  QV_FATO(m, Tomador.AtualizaTomador);
  QV_FATO(m, Tomador.TomadorExterior);
  Identificacao(m, "Intermediario.Identificacao", [](auto& x) -> auto& { return x.Intermediario.Identificacao; });
  QV_FATO(m, Intermediario.RazaoSocial);
  QV_FATO(m, Intermediario.IssRetido);
  Endereco(m, "Intermediario.Endereco", [](auto& x) -> auto& { return x.Intermediario.Endereco; });
  Contato(m, "Intermediario.Contato", [](auto& x) -> auto& { return x.Intermediario.Contato; });
  QV_FATO(m, Intermediario.CodigoMunicipio);
}

void DoServico(TMesclagem& m) {
  QV_FATO(m, Servico.ItemListaServico);
  QV_FATO(m, Servico.CodigoCnae);
  QV_FATO(m, Servico.CodigoTributacaoMunicipio);
  QV_FATO(m, Servico.xCodigoTributacaoMunicipio);
  QV_FATO(m, Servico.Discriminacao);
  QV_FATO(m, Servico.CodigoMunicipio);
  QV_FATO(m, Servico.MunicipioPrestacaoServico);
  QV_FATO(m, Servico.CodigoPais);
  QV_FATO(m, Servico.xPais);
  QV_FATO(m, Servico.ExigibilidadeISS);
  QV_FATO(m, Servico.MunicipioIncidencia);
  QV_FATO(m, Servico.NumeroProcesso);
  QV_FATO(m, Servico.xItemListaServico);
  QV_FATO(m, Servico.ResponsavelRetencao);
  QV_FATO(m, Servico.Descricao);
  QV_FATO(m, Servico.Operacao);
  QV_FATO(m, Servico.Tributacao);
  QV_FATO(m, Servico.UFPrestacao);
  QV_FATO(m, Servico.ValorCargaTributaria);
  QV_FATO(m, Servico.PercentualCargaTributaria);
  QV_FATO(m, Servico.FonteCargaTributaria);
  QV_FATO(m, Servico.ValorTotalRecebido);
  QV_FATO(m, Servico.PrestadoEmViasPublicas);
  QV_FATO(m, Servico.LocalPrestacao);
  QV_FATO(m, Servico.TipoLancamento);
  QV_FATO(m, Servico.CodigoNBS);
  QV_FATO(m, Servico.CodigoInterContr);
  QV_FATO(m, Servico.IdentifNaoExigibilidade);
  QV_FATO(m, Servico.xMunicipioIncidencia);
  QV_FATO(m, Servico.CFPS);
  Endereco(m, "Servico.Endereco", [](auto& x) -> auto& { return x.Servico.Endereco; });
  QV_FATO(m, Servico.InfAdicional);
  QV_FATO(m, Servico.xFormaPagamento);
  m.Lista("Servico.ItemServico", [](auto& x) -> auto& { return x.Servico.ItemServico; });
  m.Lista("Servico.Deducao", [](auto& x) -> auto& { return x.Servico.Deducao; });
  m.Lista("Servico.Imposto", [](auto& x) -> auto& { return x.Servico.Imposto; });
  QV_FATO(m, Servico.Valores.ValorServicos);
  QV_FATO(m, Servico.Valores.ValorDeducoes);
  QV_FATO(m, Servico.Valores.ValorPis);
  QV_FATO(m, Servico.Valores.ValorCofins);
  QV_FATO(m, Servico.Valores.ValorInss);
  QV_FATO(m, Servico.Valores.ValorIr);
  QV_FATO(m, Servico.Valores.ValorCsll);
  QV_FATO(m, Servico.Valores.ValorCpp);
  QV_FATO(m, Servico.Valores.IssRetido);
  QV_FATO(m, Servico.Valores.ValorIss);
  QV_FATO(m, Servico.Valores.OutrasRetencoes);
  QV_FATO(m, Servico.Valores.BaseCalculo);
  QV_FATO(m, Servico.Valores.Aliquota);
  QV_FATO(m, Servico.Valores.AliquotaSN);
  QV_FATO(m, Servico.Valores.AliquotaPis);
  QV_FATO(m, Servico.Valores.AliquotaCofins);
  QV_FATO(m, Servico.Valores.AliquotaInss);
  QV_FATO(m, Servico.Valores.AliquotaIr);
  QV_FATO(m, Servico.Valores.AliquotaCsll);
  QV_FATO(m, Servico.Valores.AliquotaCpp);
  QV_FATO(m, Servico.Valores.OutrosDescontos);
  QV_FATO(m, Servico.Valores.ValorLiquidoNfse);
  QV_FATO(m, Servico.Valores.ValorIssRetido);
  QV_FATO(m, Servico.Valores.DescontoCondicionado);
  QV_FATO(m, Servico.Valores.DescontoIncondicionado);
  QV_FATO(m, Servico.Valores.JustificativaDeducao);
  QV_FATO(m, Servico.Valores.dsImpostos);
  QV_FATO(m, Servico.Valores.valorOutrasRetencoes);
  QV_FATO(m, Servico.Valores.DescricaoOutrasRetencoes);
  QV_FATO(m, Servico.Valores.ValorRepasse);
  QV_FATO(m, Servico.Valores.ValorDespesasNaoTributaveis);
  QV_FATO(m, Servico.Valores.ValorTotalRecebido);
  QV_FATO(m, Servico.Valores.ValorTotalTributos);
  QV_FATO(m, Servico.Valores.IrrfIndenizacao);
  QV_FATO(m, Servico.Valores.RetidoPis);
  QV_FATO(m, Servico.Valores.RetidoCofins);
  QV_FATO(m, Servico.Valores.RetidoInss);
  QV_FATO(m, Servico.Valores.RetidoIr);
  QV_FATO(m, Servico.Valores.RetidoCsll);
  QV_FATO(m, Servico.Valores.RetidoCpp);
  QV_FATO(m, Servico.Valores.QtdeDiaria);
  QV_FATO(m, Servico.Valores.ValorTaxaTurismo);
  QV_FATO(m, Servico.Valores.ValorRecebido);
  QV_FATO(m, Servico.Valores.AliquotaDeducoes);
  m.Lista("Servico.Valores.DocDeducao", [](auto& x) -> auto& { return x.Servico.Valores.DocDeducao; });
  QV_FATO(m, Servico.Valores.TipoDeducao);
  QV_FATO(m, Servico.Valores.RetencoesFederais);
  QV_FATO(m, Servico.Valores.ValorTotalNotaFiscal);
  QV_FATO(m, Servico.Valores.totalAproxTrib);
}

#undef QV_FATO_DE
#undef QV_FATO

}  // namespace

void MesclarListagens(TNFSe& AMantida, TNFSe& AOutra, std::vector<std::string>& AAlertas) {
  TMesclagem m{AMantida, AOutra, AAlertas};
  DaNfse(m);
  DoRps(m);
  DasPartes(m);
  DoServico(m);
}

}  // namespace vexa
